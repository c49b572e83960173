#pragma once
// The analysis window's tabs beyond the map: each binds to the workspace
// and, after one of its handlers ran, every tab refreshes.
#include <vector>

class QTabWidget;

namespace quorvik {

class TChildForm;
class AnalysisTab;

// Adds the follow-up, strip road, machine-direction, calculation-area,
// export and text-export tabs to `tabs`, bound to `workspace`.
void addAnalysisTabs(QTabWidget* tabs, TChildForm& workspace);

// The tabs added to `tabs` by addAnalysisTabs, in order.
std::vector<AnalysisTab*> analysisTabs(const QTabWidget* tabs);
// Refreshes every tab added by addAnalysisTabs (after the opening, or a
// handler run elsewhere in the window).
void refreshAnalysisTabs(const QTabWidget* tabs);

}  // namespace quorvik
