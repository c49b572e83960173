#pragma once
// The analysis window's further tabs (after "Karta med nyckeltal"): each is a
// QWidget of its own in this folder, bound to the workspace. The window calls
// addAnalysisTabs once, when it is built, after adding its map tab.
class QTabWidget;

namespace quorvik {

class TChildForm;

// Adds every further tab of the analysis window to `tabs`, in their order.
void addAnalysisTabs(QTabWidget* tabs, TChildForm& workspace);

}  // namespace quorvik
