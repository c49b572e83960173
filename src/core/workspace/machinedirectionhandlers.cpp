// The workspace's side of the machine direction and the crane positions: it
// hands the stage the stems, the stems still to bin and the extent, and runs
// the views and the area grid again when the window's choices change them.
#include "analysis/stems/machinedirection.h"
#include "analysis/stems/tracksmoothing.h"
#include "common/language.h"
#include "common/numtext.h"
#include "workspace/childform.h"

namespace quorvik {

TCranePositionInputs TChildForm::cranePositionInputs() {
  return TCranePositionInputs{stems,     newCoords, firstCoordsIndex, controls.rbKranKoord,
                              lastReady, TStemExtentRef{minX, maxX, minY, maxY}};
}

void TChildForm::EstimateMachineDirection() { estimateMachineDirection(machineDir, cranePositionInputs()); }

void TChildForm::FinishMachineDirection() { finishMachineDirection(machineDir, cranePositionInputs()); }

void TChildForm::CranePosition(int index) { cranePosition(cranePositionInputs(), index); }

void TChildForm::DrawStemLayers() {
  drawStemLayers(stems, series, controls.rbKranKoord && kranvinkel, lastReady, controls.TrackBar1,
                 TStemExtentRef{minX, maxX, minY, maxY});
}

void TChildForm::SetMachinePosMaxima() { setMachinePosMaxima(series, controls); }

void TChildForm::SmoothMachineTrack() {
  // The position quality tells the receiver's own positions: taken before they are smoothed.
  updateGnssQuality(gnss, stems);
  trackSmoothing = smoothMachinePositions(stems);
  const std::string scatter = fixedText(trackSmoothing->scatter, 1);
  if (!trackSmoothing->smoothed) {
    logLine(sel("Maskinpositionerna ej utjämnade: de avviker bara ",
                "Machine positions not smoothed: they stray only ",
                "Maskinposisjonene ikke utjevnet: de avviker bare ", "",
                "Koneen sijainteja ei tasoitettu: ne poikkeavat vain ") +
            scatter + " m");
    return;
  }
  // The crane tips from the steadier machine positions, with the headings the
  // machine direction gave them; a stem without a tip (its position filled
  // across a gap) stays without one.
  for (auto& s : stems) {
    auto& c = s.stemCoord;
    if (c.kranRT90Y <= 0) continue;
    placeCraneTip(c);
  }
  DrawStemLayers();
  SetMachinePosMaxima();
  ResetAreaGrid();
  logLine(sel("Maskinpositionerna utjämnade längs körvägen (avvikelse ",
              "Machine positions smoothed along the drive (stray ",
              "Maskinposisjonene utjevnet langs kjøreveien (avvik ", "",
              "Koneen sijainnit tasoitettu ajouralla (poikkeama ") +
          scatter + " m), " + sel("arbetsplatser: ", "working spots: ", "arbeidsplasser: ", "", "työpisteitä: ") +
          std::to_string(trackSmoothing->workingSpots));
}

void TChildForm::rbKranKoordClick(bool craneCoordinates) {
  // Crane tips exist only when the stems carry boom angles; the window offers
  // the choice only then, and a choice made some other way falls back.
  if (!kranvinkel) craneCoordinates = false;
  controls.rbKranKoord = craneCoordinates;
  controls.rbMaskinKoord = !craneCoordinates;
  DrawStemLayers();
  SetMachinePosMaxima();

  ResetAreaGrid();
  BuildAreaGrid();
  UpdateArea();
}

// ---- the machine-direction map ----

void TChildForm::StamRedov() { drawMachineDirectionMap(machineDir, stems, series, controls, volEnhetStr); }

void TChildForm::TrackBar3Change(int position) {
  controls.TrackBar3 = position;
  StamRedov();
}

void TChildForm::UpDown1Click(int position) {
  controls.TrackBar3 = position;
  StamRedov();
}

void TChildForm::rbShowMachineDirClick(bool recorded) {
  controls.rbShowMachineDir = recorded;
  controls.rbShowCalcMachineDir = !recorded;
  StamRedov();
}

// ---- the crane view ----

void TChildForm::Kranposition() { drawCraneView(machineDir, stems, series, controls); }

void TChildForm::UpDown2Click(int position) {
  controls.UpDown2 = position;
  Kranposition();
}

void TChildForm::rbShowMachineDir2Click(bool recorded) {
  controls.rbShowMachineDir2 = recorded;
  controls.rbShowCalcMachineDir2 = !recorded;
  Kranposition();
}

void TChildForm::cbEndastKranvinkelClick(bool checked) {
  controls.cbEndastKranvinkel = checked;
  Kranposition();
}

void TChildForm::cbAutoStamredov2Click(bool checked) {
  controls.cbAutoStamredov2 = checked;
  Kranposition();
}

void TChildForm::sgMaskinKoordKeyPress(const std::string& text) {
  if (selectCraneViewStem(machineDir, stems.size(), controls, text)) Kranposition();
}

}  // namespace quorvik
