#pragma once
// The follow-up tab ("Uppföljning"): the harvested-tree selection with its
// chart and tables, the two class functions (mean volume and mean height
// per DBH class) with dragging a point and the reset, the comparison table,
// and the post-harvest inventory with its import and species matching.
#include <filesystem>
#include <vector>

#include "tabcommon.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace quorvik {

class ChartView;

class FollowUpTab : public AnalysisTab {
  Q_OBJECT

 public:
  explicit FollowUpTab(TChildForm& workspace, QWidget* parent = nullptr);
  void refresh() override;

  // The inventory import with the files the dialog returned (empty: cancelled).
  void importInventory(const std::vector<std::filesystem::path>& files);

 private:
  void bindFunctionChart(ChartView* chart, Layer points);
  void selectionRuleClicked();

  QTabWidget* sheets_;
  // Selection.
  QRadioButton *rbAllaTrad_, *rbKranvinkel_, *rbBioflagga_, *rbKranOchBio_, *rbKranEllerBio_;
  QLineEdit* edKranvinkel_;
  QRadioButton *rbFallning_, *rbSistaKap_;
  ChartView* chartUrval_;
  TextGridView* sgUrval_;
  TextGridView* sgVolym_;
  ChartView* chartVolym_;
  ChartView* chartHojd_;
  QPushButton *btnAterstallVolymer_, *btnAterstallHojder_;
  // Comparison.
  QRadioButton *rbEnligtUrval_, *rbAterstoden_, *rbForeAvverkn_, *rbAllaAvverkade_;
  QCheckBox *cbPerHektar_, *cbAnvBerAreal_;
  QLineEdit* edErsBerAreal_;
  TextGridView* sgSammanstallning_;
  // Inventory.
  QPushButton* btnImportInv_;
  TextGridView* sgVolymInventerade_;
  TextGridView* sgInventeringstrad_;
  QGroupBox* gbTrslMatchnInst_;
  QTableWidget* vleTrslMatchn_;
};

}  // namespace quorvik
