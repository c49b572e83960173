#pragma once
// The machine-direction tab: the coordinate choice (machine or crane
// positions) with its rebuild; the map of the machine's track with the
// heading and boom arrows of the selected point and its stem table
// ("Karta med kranposition"); and the crane view of one stem with its two
// tables ("Kranposition").
#include "tabcommon.h"

class QCheckBox;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace quorvik {

class ChartView;

class MachineDirectionTab : public AnalysisTab {
  Q_OBJECT

 public:
  explicit MachineDirectionTab(TChildForm& workspace, QWidget* parent = nullptr);
  void refresh() override;

 private:
  QRadioButton *rbMaskinKoord_, *rbKranKoord_;
  ChartView* chartTrack_;
  QSlider* trackBar3_;
  QSpinBox* upDown1_;
  QRadioButton *rbShowMachineDir_, *rbShowCalcMachineDir_;
  QTableWidget* sgStamInfo_;
  ChartView* chartKranPos_;
  QSpinBox* upDown2_;
  QRadioButton *rbShowMachineDir2_, *rbShowCalcMachineDir2_;
  QCheckBox *cbEndastKranvinkel_, *cbAutoStamredov2_;
  QTableWidget* sgMaskinKoord_;
  QTableWidget* sgStamKoord_;
};

}  // namespace quorvik
