#pragma once
// The summary of all documents' stem preparation for the object log, and the
// filling of short gaps in the stem positions.
#include <string>
#include <vector>

#include "harvest/typedefs.h"

namespace quorvik::stemlog {

// What the stem reading of all documents of an opening counted.
struct TStemTotals {
  int stemCount = 0;  // stems in the documents
  int felled = 0, joined = 0, missingCoords = 0, assignedCoords = 0, duplicates = 0, dbhCorrected = 0,
      dasa140mth = 0, kranvMiss = 0, dbhFel = 0, dbhFelDiff = 0, dbhCorrectedDiff = 0;
};

// The summary lines that go in front of the documents' own lines of the log,
// for `stemCount` accepted stems. Boom angles are switched off (kranvinkel
// set false, with a line saying so) when more than 5 % of the stems lack one.
std::string SkrivLogg(const TStemTotals& totals, int stemCount, bool& kranvinkel);

// Fills gaps of at most two stems without position between two positioned
// stems less than 50 m apart, evenly along the line between them; returns
// how many stems were given a position and lists them in assignedStemIndices.
int AssignMissingStemCoord(std::vector<TypeDefs::TStem>& stems, std::vector<int>& assignedStemIndices);

}  // namespace quorvik::stemlog
