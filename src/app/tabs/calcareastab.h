#pragma once
// The calculation-area tab: the division's settings (the smallest area of a
// calculation area, keeping similar dominant heights together, the laser
// data), the stand age and the own basal area before thinning, and the table
// of the calculation areas with their removal description, site index, age,
// logging form and prognosis.
#include "tabcommon.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace quorvik {

class CalcAreasTab : public AnalysisTab {
  Q_OBJECT

 public:
  explicit CalcAreasTab(TChildForm& workspace, QWidget* parent = nullptr);
  void refresh() override;

  // The table of the calculation areas as the tab shows it: one row per
  // calculation area of a described cluster, the summary area last.
  static TTextGrid calcAreaTable(const TChildForm& w);

 private:
  QSlider* trackBar2_;
  QLabel* minArea_;
  QCheckBox *cbHallIhop_, *cbAnvLaser_, *cbAnvandEgenGy_;
  QLineEdit *edEgenGy_, *edAlder_;
  TextGridView* table_;
  TTextGrid grid_;
};

}  // namespace quorvik
