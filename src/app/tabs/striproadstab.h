#pragma once
// The strip road tab: the strip road chart with its layers and group labels,
// the detection's settings (the distances hidden until the access code is
// typed), the replay along the group markers, the density along the roads
// with its settings and its table per calculation area, and the strip road
// shapefile export.
#include "tabcommon.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace quorvik {

class ChartView;

class StripRoadsTab : public AnalysisTab {
  Q_OBJECT

 public:
  explicit StripRoadsTab(TChildForm& workspace, QWidget* parent = nullptr);
  void refresh() override;

  // The density table: one row per described calculation area (name,
  // density by basal area and by stems, the species mixes on and between
  // the roads), as the tab shows it.
  static TTextGrid densityTable(const TChildForm& w);
  // "Lägg till manuellt uppgångna stickvägar" with the files its dialog chose.
  void loadManualRoads(const QStringList& files);

 private:
  ChartView* chart_;
  QLabel* lblRT90Stickvagar_;
  QLabel* lblStickvagsareal_;
  QLabel* lblSvNyckeltal_;
  QRadioButton *rbAlla_, *rbKranvinkel_, *rbBransle_;
  QLineEdit *edKranvinkel_, *edBredd_;
  QGroupBox* pnlSvInst_;
  QLineEdit *edStamAvst_, *edMinGrupp_, *edMaxGrupp_;
  QSlider* trackBar_;
  QLabel* trackBarLabel_;
  QLineEdit* edLasUpp_;
  QGroupBox* pnlTathet_;
  QLineEdit *edDelstracka_, *edTathetMeter_, *edOvre_, *edNedre_, *edKranvSv_, *edKranvMSv_;
  QLabel *label46_, *label47_;
  QCheckBox* cbBransleSv_;
  QRadioButton *rbTathetGy_, *rbTathetSt_;
  QPushButton* btnBerTathet_;
  QPushButton* btnExporteraSv_;
  QLabel* exportPlace_;
  QPushButton* btnStickvagar_;
  QCheckBox* cbVisaGPSStickvagar_;
  QLabel* lblManSv_;
  TextGridView* sgTathet_;
  TTextGrid densityGrid_;
};

}  // namespace quorvik
