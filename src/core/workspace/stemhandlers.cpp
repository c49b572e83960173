// The workspace's side of the stem preparation: it hands the stages the
// stems and the opening's counts, and keeps what they return in the log and
// the window's switches.
#include <algorithm>

#include "analysis/stems/readhpr.h"
#include "analysis/stems/readstems.h"
#include "analysis/stems/skrivlogg.h"
#include "common/datetext.h"
#include "common/numtext.h"
#include "workspace/childform.h"

namespace quorvik {

void TChildForm::ReadHpr(const HprDocument& doc) {
  const readhpr::TDocumentFacts f = readhpr::ReadHpr(doc, Kestrom);
  dasa140 = f.dasa140;
  Manufacturer = f.manufacturer;
  const std::string& contract = f.contract.contractNumber;
  if (!contract.empty() && std::find(voStrList.begin(), voStrList.end(), contract) == voStrList.end()) {
    voStrList.push_back(contract);
    machObjVo.push_back({contract, f.contract.objectUserID, f.contract.objectName});
  }
  datumStr = f.startDate;
  if (auto d = parseIsoDate(datumStr)) startDate = *d;
  // The first document that names a species group decides its class.
  for (const auto& [key, speciesClass] : f.speciesClasses) FSspIndexDict.emplace(key, speciesClass);
  // A species group named for another species than its code: said once per object.
  for (const std::string& warning : f.speciesWarnings)
    if (std::find(speciesGroupsWarned.begin(), speciesGroupsWarned.end(), warning) == speciesGroupsWarned.end()) {
      speciesGroupsWarned.push_back(warning);
      showMessage(warning);
    }

  // The grid's square size from its edit. Each document reads it, also when
  // the grid already holds squares: they then take the new size in place.
  if (auto g = parseInt(controls.edKvadratstorlek); g && *g > 0 && *g <= 1000)
    areaGrid.setSquareSize(static_cast<int>(*g));

  // The stem-correction processor's header, until a document has one.
  if (!Kestrom) {
    Kestrom = f.kestrom.present;
    stamInfoIndex = f.kestrom.stamInfoIndex;
    if (f.kestrom.solidVolumeOnBark) {
      volEnhetStr = "(m3sk)";
      texts.volumeAxisTitle = "Volym (m3sk)";
    }
  }
}

void TChildForm::SkrivLogg() {
  stemlog::TStemTotals t;
  t.stemCount = stemRead.totStemCount;
  t.felled = stemRead.totFelled;
  t.joined = stemRead.totJoined;
  t.missingCoords = stemRead.totMissingCoords;
  t.assignedCoords = stemRead.totAssignedCoords;
  t.duplicates = stemRead.totDubletter;
  t.dbhCorrected = stemRead.totDbhCorrected;
  t.dasa140mth = stemRead.totDasa140mth;
  t.kranvMiss = stemRead.totKranvMiss;
  t.dbhFel = stemRead.totDbhFel;
  t.dbhFelDiff = stemRead.totDbhFelDiff;
  t.dbhCorrectedDiff = stemRead.totDbhCorrectedDiff;
  const std::string text = stemlog::SkrivLogg(t, static_cast<int>(stems.size()), kranvinkel);
  // The controls that need boom angles.
  kranvinkelControlsEnabled = kranvinkel;
  // The summary goes in front of the documents' own lines.
  texts.Memo1 = text + "\n" + texts.Memo1;
}

void TChildForm::ReadStems(const HprDocument& doc) {
  const std::string crs = referenceSystem();
  const TStemReadInputs in{stems,
                           newCoords,
                           firstCoordsIndex,
                           TStemExtentRef{minX, maxX, minY, maxY},
                           kranvinkel,
                           lat,
                           series,
                           controls,
                           FSspIndexDict,
                           stamInfoIndex,
                           dasa140,
                           crs,
                           env_.settings->CBUteslutBransleanpassade,
                           env_.settings->chkbxCorrectionTreeHeight,
                           texts.Memo1,
                           [this](const std::string& text) { showMessage(text); }};
  // A stem that cannot be read is shown through the message sink as it is
  // met; the stems before it stay and the object goes on with them.
  static_cast<void>(readStems(stemRead, in, doc));

  // Machine headings from the machine's movement.
  if (kranvinkel) {
    EstimateMachineDirection();
    if (calcRemaining) FinishMachineDirection();
  }
  if (calcRemaining && controls.cbUtjamnaPositioner) SmoothMachineTrack();
  // The machine-position selectors reach the last machine position.
  SetMachinePosMaxima();
  // The stems positioned now go into the area grid. A position assigned
  // across a gap is a real position from now on: the stems given one are
  // binned with the measured ones (a grid built before this document would
  // otherwise never count them). The machine direction above works on
  // measured positions only, so they are added after it.
  if (controls.rbMaskinKoord)
    for (int s : stemRead.assignedStemIndices) newCoords.push_back(s);
  stemRead.assignedStemIndices.clear();
  BuildAreaGrid();
}

void TChildForm::noteGnssFile(const std::filesystem::path& file) {
  gnss.files.push_back({file, stems.size(), stems.size(), {}});
}

void TChildForm::UpdateGnssQuality() {
  // A smoothed track is no longer the receiver's: its figures were taken before.
  if (!(trackSmoothing && trackSmoothing->smoothed)) updateGnssQuality(gnss, stems);
  if (gnss.warned) return;
  const std::string warning = gnssWarning(gnss.object, texts.Caption);
  if (warning.empty()) return;
  gnss.warned = true;
  showMessage(warning);
}

int TChildForm::AssignMissingStemCoord() { return stemlog::AssignMissingStemCoord(stems, stemRead.assignedStemIndices); }

}  // namespace quorvik
