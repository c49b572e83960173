// The workspace's side of the area grid: it hands the stage the grid, the
// stems and their extent, reports a grid that cannot be made, and after the
// area shares runs the key figures and the calculation areas.
#include <exception>
#include <string>

#include "analysis/area/areagrid.h"
#include "common/language.h"
#include "workspace/childform.h"

namespace quorvik {

void TChildForm::ResetAreaGrid() { areaGrid.clear(); }

void TChildForm::BuildAreaGrid() {
  const TAreaGridInputs in{areaGrid,  xKey, yKey, stems, newCoords, controls.rbKranKoord, lastReady,
                           minX,      maxX, minY, maxY};
  if (buildAreaGrid(areaGridState, in)) return;
  showMessage(sel("Fel! Troligen för stort avstånd mellan stammar. Analys avbryts!",
                  "Error! Probably too large distance between stems. No analysis done.",
                  "Error! Probably too large distance between stems.", "", "F"));
  DistanceError = true;
}

void TChildForm::UpdateArea() {
  recomputeArea();
  // The follow-up summary per hectare on the calculated area follows it.
  if (controls.selection.CbPerHektar && controls.selection.CbAnvBerAreal) UpdateSammanstallning();
  try {
    PresentSelection();
  } catch (const std::exception&) {
    showMessage("Error at PresentCalcArea");
  }
}

void TChildForm::recomputeArea() {
  updateAreaShares(areaGrid, controls, series);
  // The totals, then the calculation areas; a failure there is reported and
  // the area shares stand.
  try {
    UpdateKeyFigures();
  } catch (const std::exception&) {
    showMessage("Error at UpdateKeyFigures");
  }
  if (Kestrom) {
    try {
      ClusterPrognosis();
    } catch (const std::exception&) {
      showMessage("Error at ClusterPrognosis");
    }
  } else {
    calcAreas.noneReason = noStemCorrectionReason();
  }
}

// The presentation's "totAreal" stage: without a calculated area the key
// figures must use an area the user enters.
void TChildForm::ZeroAreaSwitch() {
  if (totAreal != 0) return;
  CBBeraknadAreal = false;
  CBBeraknadArealEnabled = false;
  LblEdEgenArealEnabled = true;
}

// ---- handlers of the area settings ----

void TChildForm::edKvadratstorlekKeyPress(const std::string& text) {
  const int size = squareSizeFromEdit(text, defaultKvadratStorlek);
  controls.edKvadratstorlek = std::to_string(size);
  if (size == areaGrid.squareSize()) return;
  // The squares are laid anew in the new size, from the stems' extent.
  ResetAreaGrid();
  areaGrid.setSquareSize(size);
  BuildAreaGrid();
  UpdateArea();
}

void TChildForm::cbFyllTommaClick() { UpdateArea(); }

void TChildForm::lblEdMinNeighboursChange(const std::string& text) {
  controls.lblEdMinNeighbours = text;
  if (controls.cbFyllTomma && !text.empty()) UpdateArea();
}

void TChildForm::lblEdRaknaHelaChange(const std::string& text) {
  controls.lblEdRaknaHela = text;
  if (controls.cbFyllTomma && !text.empty()) UpdateArea();
}

void TChildForm::lblEdBehandlaSomHelaChange(const std::string& text) {
  controls.lblEdBehandlaSomHela = text;
  if (controls.cbFyllTomma && !text.empty()) UpdateArea();
}

void TChildForm::lblEdReduceraRutaChange(const std::string& text) {
  controls.lblEdReduceraRuta = text;
  if (controls.cbReduceraAreal && !text.empty()) UpdateArea();
}

void TChildForm::LblEdMStamKeyPress(const std::string& text) {
  // Emptied, the limit is chosen again from the stand's northing.
  controls.LblEdMStam = decimalEditText(text, "", "0.5");
  UpdateArea();
}

void TChildForm::LblEdTallAndelKeyPress(const std::string& text) {
  controls.LblEdTallAndel = decimalEditText(text, "0.5", "0.7");
  UpdateArea();
}

}  // namespace quorvik
