// SkrivLogg: the summary of all documents' stem preparation at the top of the
// object log; and the filling of short gaps in the stem positions.
#include "analysis/stems/skrivlogg.h"

#include <cmath>
#include <string>

#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

// Builds the summary as newline-separated lines in a fixed order: boom angles, then corrections,
// then rejections, then the final count. Each line is picked by sel from its language variants.
// kranvinkel is both read and written: the caller's flag is cleared here when boom angles are
// dropped. With all totals zero, only the final count line is written.
std::string stemlog::SkrivLogg(const TStemTotals& t, int stemCount, bool& kranvinkel) {
  const int totKranvMiss = t.kranvMiss, totDasa140mth = t.dasa140mth, totDbhCorrected = t.dbhCorrected,
            totDbhCorrectedDiff = t.dbhCorrectedDiff, totDbhFel = t.dbhFel, totDbhFelDiff = t.dbhFelDiff,
            totJoined = t.joined, totFelled = t.felled, totMissingCoords = t.missingCoords,
            totAssignedCoords = t.assignedCoords, totDubletter = t.duplicates, totStemCount = t.stemCount;
  // Counts are widened to long long before they become decimal text, so the sum of three ints for
  // the final count line fits.
  const auto n = [](long long v) { return std::to_string(v); };
  // Gives the count's share of stemCount in whole percent, rounded half to even: 7 of 40 stems is
  // 17.5, which gives 18. With no stems it gives "0" instead of dividing by zero.
  const auto percentOfStems = [&](int count) {
    return stemCount > 0 ? n(roundHalfEven(100.0 * count / stemCount)) : std::string("0");
  };
  std::string text;

  // 1. Boom angles are of no use when more than 5 % of the stems lack one.
  if (kranvinkel && stemCount > 0 && static_cast<double>(totKranvMiss) / stemCount > 0.05) {
    // For example, 3 stems lacking a boom angle out of 50 is 6 %, which is above the limit, so the
    // caller's flag goes false. Exactly 5 % keeps boom angles on.
    kranvinkel = false;
    const std::string p = percentOfStems(totKranvMiss);
    text += "\n" +
            sel("Kranvinkel har inaktiverats eftersom " + p + " % av stammarna har en kranvinkel satt till noll.",
                "Boom angle de-activated due to" + p + " % of stems having boom angle 0.",
                "Kranvinkel har inaktiverats eftersom " + p + " % av stammarna har en kranvinkel satt till noll.", "",
                "F") +
            "\n";
  }
  // 3. The corrections and rejections of all documents.
  if (totDasa140mth > 0)
    text += "\n" + sel("DBH har korrigerats för " + n(totDasa140mth) +
                           " flerträdshanterade stammar p.g.a. felaktig diameterregistrering.",
                       "DBH corrected for " + n(totDasa140mth) +
                           " multi tree processed stems due to wrong diameter registration.",
                       "DBH har korrigerats för " + n(totDasa140mth) +
                           " flerträdshanterade stammar p.g.a. felaktig diameterregistrering.",
                       "", "F");
  if (totDbhCorrected > 0) {
    const std::string p = percentOfStems(totDbhCorrected);
    // This is the mean correction in mm with one decimal: 45 mm over 10 stems gives "4.5". It is
    // only reached when at least one stem was corrected, so the divisor is never zero.
    const std::string mean = fixedText(static_cast<double>(totDbhCorrectedDiff) / totDbhCorrected, 1);
    text += "\n" + sel(n(totDbhCorrected) + " DBH-värde(n) har korrigerats enl Kestrom " + "(" + p +
                           "%). Genomsnittlig korrigering: " + mean + " mm",
                       n(totDbhCorrected) + "DBH-values corrected according to Kestrom " + "(" + p +
                           "%). Mean correction: " + mean + " mm",
                       n(totDbhCorrected) + " DBH-värde(n) har korrigerats enl Kestrom " + "(" + p +
                           "%). Genomsnittlig korrigering: " + mean + " mm",
                       "", "F");
  }
  if (totDbhFel > 0) {
    const std::string p = percentOfStems(totDbhFel);
    const std::string mean = fixedText(static_cast<double>(totDbhFelDiff) / totDbhFel, 1);
    text += "\n" + sel(n(totDbhFel) + " DBH-värde(n) har korrigerats där DBH>refDia " + "(" + p +
                           "%). Genomsnittlig korrigering: " + mean + " mm",
                       n(totDbhFel) + "DBH-values corrected where DBH>refDia " + "(" + p + "%). Mean correction: " +
                           mean + " mm",
                       n(totDbhFel) + " DBH-värde(n) har korrigerats där DBH>refDia " + "(" + p +
                           "%). Genomsnittlig korrigering: " + mean + " mm",
                       "", "F");
  }
  if (totJoined > 0)
    text += "\n" + sel(n(totJoined) + " sammanslagning(ar) av stammar har gjorts. ",
                       n(totJoined) + " mergers of stems carried out.",
                       n(totJoined) + " sammanslagning(ar) av stammar har gjorts. ", "", "F");
  if (totFelled > 0)
    text += "\n" + sel(n(totFelled) + " fälld(a) stammar har avvisats.", n(totFelled) + " felled stems rejected",
                       n(totFelled) + " fälld(a) stammar har avvisats.", "", "F");
  // Stems without a position that the gap filling did not place count as rejected: 12 missing and
  // 5 assigned gives 7.
  const int rejected = totMissingCoords - totAssignedCoords;
  if (rejected > 0)
    text += "\n" + sel(n(rejected) + " upparbetad(e) stam(mar) utan koordinater har avvisats.",
                       n(rejected) + " processed stem without coordantes rejected.",
                       n(rejected) + " upparbetad(e) stam(mar) utan koordinater har avvisats.", "", "F");
  if (totDubletter > 0)
    text += "\n" + sel(n(totDubletter) + " stam(mar) har avvisats p.g.a. dubletter.",
                       n(totDubletter) + " stem rejected due to duplicates.",
                       n(totDubletter) + " stam(mar) har avvisats p.g.a. dubletter.", "", "F");

  // 4. How many stems the reading gave.
  const std::string a = n(static_cast<long long>(stemCount) + totAssignedCoords - totMissingCoords);
  const std::string b = n(totStemCount);
  text += "\n" +
          sel("Inläsningen har resulterat i " + a + " upparbetade stammar från totalt " + b + " stammar.",
              "Parsing has resutled in " + a + " processed stem from total " + b + " stems.",
              "Inläsningen har resulterat i " + a + " upparbetade stammar från totalt " + b + "stammer.", "", "F") +
          "\n";

  return text;
}

// Makes one pass over the stems in their stored order. RT90X > 0 means positioned, 0 means
// missing, and a negative value is passed over. The list is cleared first, so it holds only the
// stems this call placed.
int stemlog::AssignMissingStemCoord(std::vector<TypeDefs::TStem>& stems, std::vector<int>& assignedStemIndices) {
  int assigned = 0;
  assignedStemIndices.clear();
  bool havePrevious = false;
  int px = 0, py = 0;  // the last positioned stem before the gap
  const size_t count = stems.size();
  size_t i = 0;
  while (i < count) {
    const TypeDefs::TStemCoord& c = stems[i].stemCoord;
    // A positioned stem becomes the near end for the next gap.
    if (c.RT90X > 0) {
      havePrevious = true;
      px = c.RT90X, py = c.RT90Y;
      ++i;
      continue;
    }
    // A negative X leaves havePrevious as it was, so a gap after it can still be bridged from the
    // stem before it.
    if (c.RT90X < 0) {  // not a usable position, and not a gap either
      ++i;
      continue;
    }
    // A gap: the stems without position from here, and the next positioned one.
    size_t end = i;
    while (end < count && stems[end].stemCoord.RT90X == 0) ++end;
    // haveNext is false when the gap runs to the last stem or ends at a negative X.
    const size_t k = end - i;
    const bool haveNext = end < count && stems[end].stemCoord.RT90X > 0;
    // Clearing havePrevious here means a gap reached after a negative-X stem cannot be bridged
    // from a stem before this long gap.
    if (k > 2) {
      havePrevious = false;  // too long to bridge; nor does it bridge what follows
    } else if (havePrevious && haveNext) {
      const int nx = stems[end].stemCoord.RT90X, ny = stems[end].stemCoord.RT90Y;
      const double dx = nx - px, dy = ny - py;
      // Only ends less than 50 apart in straight-line distance are bridged; the gap otherwise
      // stays unpositioned.
      if (std::sqrt(dx * dx + dy * dy) < 50.0) {
        for (size_t j = 1; j <= k; ++j) {
          // f is j/(k+1): for a gap of two it is 1/3 and 2/3, so px 100 and nx 130 give X values
          // of 110 and 120.
          const double f = static_cast<double>(j) / static_cast<double>(k + 1);
          TypeDefs::TStem& s = stems[i + j - 1];
          s.stemCoord.RT90X = static_cast<int>(roundHalfEven(px + f * dx));
          s.stemCoord.RT90Y = static_cast<int>(roundHalfEven(py + f * dy));
          s.assignedCoord = true;
          assignedStemIndices.push_back(static_cast<int>(i + j - 1));
          ++assigned;
        }
      }
    }
    // The whole gap is skipped; end is a positioned stem, a negative-X stem, or the end of the
    // list.
    i = end;
  }
  // The result always equals the number of entries added to assignedStemIndices.
  return assigned;
}

}  // namespace quorvik
