// The strip road tab's handlers: each hands the workspace's fields to the
// strip road stage and, where the window expects it, reruns the detection.
#include "analysis/striproads/stickvagar.h"
#include "workspace/childform.h"

namespace quorvik {

TStripRoadInputs TChildForm::stripRoadInputs() {
  return TStripRoadInputs{stems,  series, controls,   minX,     maxX,
                          minY,   maxY,   kranvinkel, lastReady, totAreal,
                          TStripRoadDefaults{defaultStemDist, defaultMinGroupDist, defaultMaxGroupDist}};
}

TStripRoadSettings TChildForm::readStripRoadSettings() {
  return quorvik::readStripRoadSettings(
      controls, TStripRoadDefaults{defaultStemDist, defaultMinGroupDist, defaultMaxGroupDist});
}

void TChildForm::RitaStickvagar() { detectStripRoads(stripRoads, stripRoadInputs()); }

void TChildForm::PresentStickvagar() {
  if (!stripRoads.LblStickvagsareal.empty()) return;
  if (controls.rbAllaKranvinklarSv) {
    RitaStickvagar();
  } else {
    controls.rbAllaKranvinklarSv = true;
    controls.rbKranvinkelSv = controls.RBBransleSv = false;
  }
}

bool TChildForm::RitaStickvagarOnDemand() {
  if (!controls.rbAllaKranvinklarSv) {
    controls.rbAllaKranvinklarSv = true;
    controls.rbKranvinkelSv = controls.RBBransleSv = false;
    return false;
  }
  RitaStickvagar();
  stripRoadDensityAfterDetection();
  return true;
}

int TChildForm::stickvagSegmentCount() const { return stripRoadSegmentCount(series); }

void TChildForm::LblEdStamAvstKeyPress(const std::string& text) {
  controls.LblEdStamAvst = stripRoadEditText(text, defaultStemDist);
  RitaStickvagar();
}

void TChildForm::LblEdMinGruppAvstKeyPress(const std::string& text) {
  // Values above 30 become 30 when the settings are read.
  controls.LblEdMinGruppAvst = stripRoadEditText(text, defaultMinGroupDist);
  RitaStickvagar();
}

void TChildForm::LblEdMaxGruppAvstKeyPress(const std::string& text) {
  controls.LblEdMaxGruppAvst = stripRoadEditText(text, defaultMaxGroupDist);
  RitaStickvagar();
}

void TChildForm::edKranvinkelStickvagarKeyPress(const std::string& text) {
  controls.edKranvinkelStickvagar = stripRoadEditText(text, 30);
  RitaStickvagar();
}

void TChildForm::lblEdStickvagsbreddKeyPress(const std::string& text) {
  controls.lblEdStickvagsbredd = stripRoadWidthText(text);
  applyStickvagsbredd();
  RitaStickvagar();
}

void TChildForm::applyStickvagsbredd() { applyStripRoadWidth(stripRoads, controls.lblEdStickvagsbredd); }

void TChildForm::TrackBarStickvagarChange(int position) {
  stripRoadDensityDisplayOff();
  replayStripRoads(stripRoads, series, controls, position);
}

}  // namespace quorvik
