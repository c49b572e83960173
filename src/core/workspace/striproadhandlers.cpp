// The strip road tab's handlers: each hands the workspace's fields to the
// strip road stage (the detection and the density along the roads) and,
// where the window expects it, reruns it.
#include "analysis/striproads/stickvagar.h"
#include "analysis/striproads/tathet.h"
#include "common/numtext.h"
#include "workspace/childform.h"

namespace quorvik {

// The bundle is rebuilt on every call, so each detection sees the current controls, extent and
// defaults, not a copy taken earlier.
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

// A strip road setting changed: the roads are drawn anew, and the prognosis,
// which takes the stand density along the roads, is made again from them, so
// that the window shows what opening the object with that setting shows.
void TChildForm::stripRoadSettingChanged() {
  RitaStickvagar();
  // The prognosis is rerun only when a stem-correction header was read (Kestrom) and there are
  // clusters to prognose. Otherwise only the roads are redrawn.
  if (Kestrom && !clusters.empty()) runClusterPrognosis();
}

void TChildForm::PresentStripRoads() {
  // A non-empty area label means the roads were already presented, so nothing is redone.
  if (!stripRoads.LblStickvagsareal.empty()) return;
  if (controls.rbAllaKranvinklarSv) {
    RitaStickvagar();
  } else {
    // When another angle choice was active, this only switches the radio buttons to all angles and
    // does not run a detection.
    controls.rbAllaKranvinklarSv = true;
    controls.rbKranvinkelSv = controls.RBBransleSv = false;
  }
}

// Returns false when it only switched the choice to all angles, and true once detection and
// density have run. PrognoseRemainingStand's ensureDensity keeps calling it until it returns true.
bool TChildForm::detectStripRoadsOnDemand() {
  if (!controls.rbAllaKranvinklarSv) {
    controls.rbAllaKranvinklarSv = true;
    controls.rbKranvinkelSv = controls.RBBransleSv = false;
    return false;
  }
  RitaStickvagar();
  stripRoadDensityAfterDetection();
  return true;
}

int TChildForm::stripRoadSegmentCount() const { return quorvik::stripRoadSegmentCount(series); }

void TChildForm::LblEdStamAvstKeyPress(const std::string& text) {
  // Each edit's text goes through stripRoadEditText with that setting's default as the fallback,
  // and then the roads and the prognosis are redone.
  controls.LblEdStamAvst = stripRoadEditText(text, defaultStemDist);
  stripRoadSettingChanged();
}

void TChildForm::LblEdMinGruppAvstKeyPress(const std::string& text) {
  // Values above 30 become 30 when the settings are read.
  controls.LblEdMinGruppAvst = stripRoadEditText(text, defaultMinGroupDist);
  stripRoadSettingChanged();
}

void TChildForm::LblEdMaxGruppAvstKeyPress(const std::string& text) {
  controls.LblEdMaxGruppAvst = stripRoadEditText(text, defaultMaxGroupDist);
  stripRoadSettingChanged();
}

void TChildForm::edKranvinkelStickvagarKeyPress(const std::string& text) {
  // The boom-angle edit falls back to a literal 30 rather than a stored default.
  controls.edKranvinkelStickvagar = stripRoadEditText(text, 30);
  stripRoadSettingChanged();
}

void TChildForm::lblEdStickvagsbreddKeyPress(const std::string& text) {
  // The width is applied to the existing roads before they are detected again, so the redraw uses
  // the new width.
  controls.lblEdStickvagsbredd = stripRoadWidthText(text);
  applyStickvagsbredd();
  stripRoadSettingChanged();
}

void TChildForm::applyStickvagsbredd() { applyStripRoadWidth(stripRoads, controls.lblEdStickvagsbredd); }

void TChildForm::TrackBarStickvagarChange(int position) {
  // The density layers are turned off first, so a replay at another position does not show a
  // density computed for a different set of roads.
  stripRoadDensityDisplayOff();
  replayStripRoads(stripRoads, series, controls, position);
}

// ---- the density along the strip roads ----

void TChildForm::BeraknaTathet() {
  // The density stage gets the labels and the message sink by reference, so it can write its
  // figures and report problems directly.
  const TDensityInputs in{stems,
                          clusters,
                          series,
                          controls,
                          areaGrid,
                          Manufacturer,
                          TDensityDefaults{defaultDelstracka, defaultTathetMeter, defaultOvrePercentil,
                                           defaultNedrePercentil, defaultKranvSvTrsl, defaultKranvMSvTrsl},
                          Label46,
                          Label47,
                          Label47Width,
                          [this](const std::string& text) { showMessage(text); }};
  computeStripRoadDensity(density, stripRoads, in);
}

void TChildForm::BtnBerTathetClick() { BeraknaTathet(); }

void TChildForm::CBBransleSvClick() { BeraknaTathet(); }

void TChildForm::LblEdDelstrackaKeyPress(const std::string& text) {
  controls.LblEdDelstracka = densityEditText(text, defaultDelstracka);
  BeraknaTathet();
}

void TChildForm::LblEdTathetMeterKeyPress(const std::string& text) {
  controls.LblEdTathetMeter = densityEditText(text, defaultTathetMeter);
  BeraknaTathet();
}

void TChildForm::LblEdOvrePercentilKeyPress(const std::string& text) {
  // The upper percentile is kept only when it parses and is not below the current lower one. For
  // example, with a lower value of 10, typing 5 stores the default upper value instead of 5.
  const auto upper = tathet::editValue(text);
  const int lower = densityEditValue(controls.LblEdNedrePercentil, defaultNedrePercentil);
  controls.LblEdOvrePercentil =
      upper && *upper >= lower ? std::string(trim(text)) : std::to_string(defaultOvrePercentil);
  BeraknaTathet();
}

void TChildForm::LblEdNedrePercentilKeyPress(const std::string& text) {
  // This mirrors the upper edit: a lower value above the current upper one falls back to the
  // default lower value, so the pair stays ordered.
  const auto lower = tathet::editValue(text);
  const int upper = densityEditValue(controls.LblEdOvrePercentil, defaultOvrePercentil);
  controls.LblEdNedrePercentil =
      lower && *lower <= upper ? std::string(trim(text)) : std::to_string(defaultNedrePercentil);
  BeraknaTathet();
}

void TChildForm::LblEdKranvSvTrslKeyPress(const std::string& text) {
  controls.LblEdKranvSvTrsl = densityEditText(text, defaultKranvSvTrsl);
  BeraknaTathet();
}

void TChildForm::LblEdKranvMSvTrslKeyPress(const std::string& text) {
  controls.LblEdKranvMSvTrsl = densityEditText(text, defaultKranvMSvTrsl);
  BeraknaTathet();
}

void TChildForm::RBTathetGyClick() {
  // Basal area and stem number are exclusive choices. Each click sets one and clears the other
  // before the layers are switched.
  controls.RBTathetGy = true;
  controls.RBTathetSt = false;
  setDensityLayersActive(density, controls, series);
}

void TChildForm::RBTathetStClick() {
  controls.RBTathetSt = true;
  controls.RBTathetGy = false;
  setDensityLayersActive(density, controls, series);
}

void TChildForm::LblEdLasUppTathetKeyUp(const std::string& text) {
  controls.LblEdLasUppTathet = text;
  // Both advanced panels are shown only while the text equals the advanced-settings code. Any
  // other text, including an empty one, hides them again.
  density.PnlTathetVisible = stripRoads.PnlSvInstVisible = text == tathet::advancedSettingsCode;
  setDensityLayersActive(density, controls, series);
}

bool TChildForm::densityResultsExist() const { return densityLayersHoldItems(series); }

// ---- the strip road detection's call points ----

void TChildForm::stripRoadDensityAfterDetection() { BeraknaTathet(); }

void TChildForm::stripRoadDensityDisplayOff() { densityDisplayOff(controls, series); }

}  // namespace quorvik
