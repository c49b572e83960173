// The workspace's side of the stem preparation: it hands the stages the
// stems and the opening's counts, and keeps what they return in the log and
// the window's switches.
#include <algorithm>

#include "analysis/stems/readhpr.h"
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

  // The grid size from its edit.
  if (auto g = parseInt(controls.edKvadratstorlek); g && *g > 0 && *g <= 1000) gridSize = static_cast<int>(*g);
  squareArea = static_cast<double>(gridSize) * gridSize / 10000.0;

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
  t.stemCount = totStemCount;
  t.felled = totFelled;
  t.joined = totJoined;
  t.missingCoords = totMissingCoords;
  t.assignedCoords = totAssignedCoords;
  t.duplicates = totDubletter;
  t.dbhCorrected = totDbhCorrected;
  t.dasa140mth = totDasa140mth;
  t.kranvMiss = totKranvMiss;
  t.dbhFel = totDbhFel;
  t.dbhFelDiff = totDbhFelDiff;
  t.dbhCorrectedDiff = totDbhCorrectedDiff;
  const std::string text = stemlog::SkrivLogg(t, static_cast<int>(stems.size()), kranvinkel);
  // The controls that need boom angles.
  kranvinkelControlsEnabled = kranvinkel;
  // The summary goes in front of the documents' own lines.
  texts.Memo1 = text + "\n" + texts.Memo1;
}

int TChildForm::AssignMissingStemCoord() { return stemlog::AssignMissingStemCoord(stems, assignedStemIndices); }

}  // namespace quorvik
