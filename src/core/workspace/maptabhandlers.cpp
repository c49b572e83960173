// The map tab's handlers: the figure layers, the running removal, the labels
// of the calculation areas and the choice of layers.
#include <algorithm>

#include "analysis/area/figurelayers.h"
#include "analysis/panel/calcarealabels.h"
#include "analysis/striproads/tathet.h"
#include "common/language.h"
#include "workspace/childform.h"

namespace quorvik {

void TChildForm::DrawFigureLayers() {
  const TFigureGrid g{areaGrid, xKey, yKey};
  drawFigureLayers(areaGrid, g, controls, series[Layer::SerFaktiskaSiffror], series[Layer::SerUtjamnadeSiffror]);
}

// The area comes back as the return value, and the text is moved out of the result only when the
// caller passes a non-null pointer.
double TChildForm::RunningRemoval(int i, int j, int f, std::string* text) {
  const TFigureGrid g{areaGrid, xKey, yKey};
  TRunningRemoval r = runningRemoval(g, controls, i, j, f, series[Layer::serBerUnderlag]);
  if (text) *text = std::move(r.text);
  return r.area;
}

// The labels are always refreshed; the panel part runs only when refreshPanel is true.
void TChildForm::LabelCalculationAreas(bool refreshPanel) {
  const TCalcAreaLabelInputs in{clusters, uttBeskrivningar, areaGrid,
                                currentCluster, currentSubCluster, controls};
  const TCalcAreaLabels labels = labelCalculationAreas(in, series);
  LblPrognosAktuell = labels.LblPrognosAktuell;
  LblPrognosTotal = labels.LblPrognosTotal;
  if (!refreshPanel) return;
  // The area shown in the panel becomes the selection when nothing is selected.
  const int summary = static_cast<int>(clusters.size()) - 1;
  if (keyFigures.RBUttagTag >= 0 && valdaYtorArr.empty() && keyFigures.RBUttagTag < summary && keyFigures.RBKvarTag >= 0)
    valdaYtorArr.emplace_back(keyFigures.RBUttagTag, keyFigures.RBKvarTag);
  RefreshKeyFigures();
}

void TChildForm::FigureUnitClick(std::string_view name) {
  // When setFigureUnit rejects the name, neither the key figures nor the labels are recomputed.
  if (!controls.setFigureUnit(name, "true")) return;
  UpdateKeyFigures();
  LabelCalculationAreas();
}

void TChildForm::ComboKartlagerChange(int item) {
  selectMapLayerItem(mapLayers, controls.ComboKartlager, item);
  ApplyMapLayers();
}

void TChildForm::CBVisaBerakningsytorClick(bool checked) {
  setCalcAreasBox(mapLayers, controls.ComboKartlager, checked);
  ApplyMapLayers();
}

void TChildForm::CBVisaGallringsstyrkaClick(bool checked) {
  setGradeBox(mapLayers, controls.ComboKartlager, checked);
  ApplyMapLayers();
}

void TChildForm::CBVisaSIClick(bool checked) {
  setSiteIndexBox(mapLayers, controls.ComboKartlager, checked);
  ApplyMapLayers();
}

void TChildForm::CBVisaLaserClick(bool checked) {
  setLaserBox(mapLayers, checked);
  ApplyMapLayers();
}

void TChildForm::TrackBar1Change(int position) {
  // Negative positions are clamped, so -3 becomes 0, and every item of the transport series takes
  // that value as x2.
  controls.TrackBar1 = std::max(position, 0);
  for (TSeriesItem& it : series[Layer::serArealTransp].items) it.x2 = controls.TrackBar1;
}

void TChildForm::LblEdLasUppKeyUp(const std::string& text) {
  LblEdLasUpp = text;
  // The advanced settings are visible only while the text matches the code exactly; any other
  // keystroke hides them again.
  advancedSettingsVisible = text == tathet::advancedSettingsCode;
}

void TChildForm::ApplyMapLayers() {
  // Without the stem-correction results only item 0 is shown; the stored
  // choice stays for the next window.
  if (!Kestrom && mapLayers.prognosisLayersEnabled) {
    // A local copy is passed, so controls.ComboKartlager keeps the stored choice.
    int shown = controls.ComboKartlager;
    enablePrognosisLayers(mapLayers, shown, false);
  }
  if (Kestrom && !mapLayers.prognosisLayersEnabled) {
    // The flag is set before reselecting, so the stored item is selected with the prognosis layers
    // already enabled.
    mapLayers.prognosisLayersEnabled = true;
    selectMapLayerItem(mapLayers, controls.ComboKartlager, controls.ComboKartlager);
  }
  applyMapLayers(mapLayers, mapLayers.prognosisLayersEnabled ? controls.ComboKartlager : 0, series);
}

}  // namespace quorvik
