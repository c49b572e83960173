#pragma once
// ReadStems: accepts, corrects and projects the stems of one loaded document
// and appends them to the object's stems.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/controls.h"
#include "analysis/stems/machinedirection.h"
#include "common/fileresult.h"
#include "harvest/hprdocument.h"
#include "harvest/typedefs.h"
#include "layers/series.h"

namespace quorvik {

// What the stem reading keeps from one document to the next: the stem keys
// seen, the stem codes counted, and what the documents' stems came to.
struct TStemReadState {
  std::unordered_map<std::int64_t, bool> stemKeyDict;
  // Stem-code counts by species class (0 all, 1..5 trslFS) and category:
  // 0 H high stump, 1 K culture stump, 2 E retention tree, 3 T tree group,
  // 4 P selective cutting, 5 V veteranisation, 6 G thick top, 7 Ö crossing.
  std::array<std::array<int, 8>, 6> hansynStArr{};
  // What the last document's stem reading did (the object log's lines).
  struct TStemRun {
    int felled = 0, duplicates = 0, joined = 0, dbhMultiTree = 0, missingCoords = 0, dbhKestrom = 0,
        assignedCoords = 0;
  };
  TStemRun lastStemRun;
  // The counts of all documents of the object, for the log's summary.
  int totStemCount = 0, totFelled = 0, totJoined = 0, totMissingCoords = 0, totAssignedCoords = 0,
      totDubletter = 0, totDbhCorrected = 0, totDasa140mth = 0, totKranvMiss = 0, totDbhFel = 0,
      totDbhFelDiff = 0, totDbhCorrectedDiff = 0;
  // The stems the last gap filling gave a position.
  std::vector<int> assignedStemIndices;
};

// What the reading of one document reads from, and writes to, the rest of the object.
struct TStemReadInputs {
  std::vector<TypeDefs::TStem>& stems;  // the document's stems are appended
  std::vector<int>& newCoords;          // per stem of the document: its index when positioned, else -1
  int& firstCoordsIndex;                // first stem positioned by the document; -1 none
  TStemExtentRef extent;                // grows with the machine positions when they are drawn
  bool& kranvinkel;                     // set when a stem carries a boom angle
  double& lat;                          // latitude of the last positioned stem
  TSeriesSet& series;                   // the stem layers and the stem codes (SerHansyn)
  const TChildControls& controls;       // the position choice and the help circles' radius
  const std::unordered_map<int, int>& speciesClasses;  // species group key -> species class 1..5
  const std::array<int, 18>& stamInfoIndex;             // where the processor's values stand
  bool dasa140;                // the control program writes wrong multi-tree diameters
  const std::string& crs;      // the reference system of the grid positions
  bool excludeFuelAdapted;     // the installation leaves fuel-adapted stems out
  bool correctTreeHeight;      // the installation corrects the processor's tree heights
  std::string& log;            // the object log: the document's lines are appended
  std::function<void(const std::string&)> message;  // a stem or section that could not be read
};

// Reads the stems of the document's first Machine into the object. The
// per-stem work runs in nine guarded sections, so that one bad value costs
// only the rest of its section; a stem that cannot be read at all ends the
// document's reading with a message. That message is also the result's
// reason, Malformed, with the stem (counted from 1) it failed at; the stems
// before it stay read. A section's failure is only its message: the reading
// goes on.
FileResult readStems(TStemReadState& state, const TStemReadInputs& in, const HprDocument& doc);

}  // namespace quorvik
