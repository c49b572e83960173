// Faults on request: each is visible in the files the way real deliveries
// show it, and the truth counts exactly what the files hold.
#include <ostream>
#include <cmath>
#include <map>
#include <set>

#include "simtest.h"

namespace standsim::test {
namespace {

// What a reader finds in the files.
struct Found {
  // Tallies of what inspect sees; a stem may add to several of them, except that a repeated
  // StemKey adds to duplicates only and nothing else.
  int missing = 0, felled = 0, dbhErrors = 0, zeroAngles = 0, duplicates = 0, washed = 0;
  int processed = 0;
};

// Reads every entry of w.names but the last, which is the count the split test also treats as
// production files. StemKeys are remembered across all of them, so a key first met in one file and
// met again in another counts as a duplicate there.
Found inspect(const Written& w) {
  Found f;
  std::set<long long> seen;
  for (std::size_t i = 0; i + 1 < w.names.size(); ++i) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(w.text.at(w.names[i]).c_str())) << w.names[i];
    auto root = doc.child("HarvestedProduction");
    // A file whose CreationDate text is "vasket" counts as washed and is skipped whole: its stems
    // never enter seen, processed or felled.
    if (std::string(root.child("HarvestedProductionHeader").child_value("CreationDate")) == "vasket") {
      ++f.washed;
      continue;  // a washed file is not read
    }
    for (auto stem : root.child("Machine").children("Stem")) {
      // insert reports false for a key already seen; skipping here means a duplicate is not
      // checked again for position, felling, DBH or angle.
      if (!seen.insert(stem.child("StemKey").text().as_llong()).second) {
        ++f.duplicates;
        continue;
      }
      auto base = stem.find_child_by_attribute("StemCoordinates", "receiverPosition", "Base machine position");
      // No base-machine StemCoordinates, or a latitude below 1, counts as missing; an empty
      // Latitude reads as 0 through as_double and so counts too.
      if (!base || base.child("Latitude").text().as_double() < 1) ++f.missing;
      std::string category = stem.child_value("ProcessingCategory");
      // Felled stems stop here: they never reach processed, the DBH check or the angle check, and
      // they must carry the SingleTreeFelling category.
      if (stem.child("SingleTreeFelledStem")) {
        ++f.felled;
        EXPECT_EQ(category, "SingleTreeFelling");
        continue;
      }
      ++f.processed;
      if (auto single = stem.child("SingleTreeProcessedStem")) {
        auto ref = single.child("ReferenceDiameter");
        // Counted only when the reference diameter is taken at height 120 or lower and is smaller
        // than DBH; e.g. height 120, reference 250, DBH 260 counts, but reference 270 does not.
        if (ref.attribute("referenceDiameterHeight").as_int() <= 120 &&
            ref.text().as_int() < single.child("DBH").text().as_int())
          ++f.dbhErrors;
      }
      auto boom = stem.find_child_by_attribute("BoomPositioning", "boomPositioningCategory", "Felling");
      // The Felling BoomPositioning angle wins; without it the Extension CraneAngle is used, and
      // where neither exists as_int yields 0, which counts as a zero angle.
      int angle = boom ? boom.child("BoomAngle").text().as_int() : stem.child("Extension").child("CraneAngle").text().as_int();
      if (angle == 0) ++f.zeroAngles;
    }
  }
  return f;
}

// One requested fault mix: counts per fault, the share of zero boom angles, whether a washed file
// is written, how many files, and the machine style.
struct FaultCase {
  const char* name;
  int missing, duplicates, felled, dbhErrors;
  double zeroShare;
  bool washed;
  int files;
  const char* machine;
};

// Printed as its name in the test listing, not as the record's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class StandsimFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StandsimFaults, TruthCountsWhatTheFilesHold) {
  const FaultCase& c = GetParam();
  TempDir dir(c.name);
  // 400 stems with seed 31; the counts found are checked against the truth and against the
  // request.
  SimOptions o = smallRun(31, 400);
  o.missingPositions = c.missing;
  o.duplicates = c.duplicates;
  o.felled = c.felled;
  o.dbhErrors = c.dbhErrors;
  o.zeroBoomShare = c.zeroShare;
  o.washed = c.washed;
  o.files = c.files;
  o.machine = c.machine;
  Written w;
  writeAndRead(o, dir, &w);
  Found f = inspect(w);
  const auto& faults = w.truth["faults"];
  EXPECT_EQ(f.missing, faults["missing_positions"].GetInt());
  EXPECT_EQ(f.duplicates, faults["duplicates"].GetInt());
  EXPECT_EQ(f.felled, faults["felled"].GetInt());
  EXPECT_EQ(f.dbhErrors, faults["dbh_errors"].GetInt());
  EXPECT_EQ(f.zeroAngles, faults["zero_boom_angle"].GetInt());
  EXPECT_EQ(f.washed, static_cast<int>(faults["washed_files"].Size()));
  // and what was asked for
  EXPECT_EQ(f.missing, c.missing);
  EXPECT_EQ(f.duplicates, c.duplicates);
  EXPECT_EQ(f.felled, c.felled);
  EXPECT_EQ(f.dbhErrors, c.dbhErrors);
  // The zero-angle count is the share of 400, rounded: 0.04 gives 16 and 0.02 gives 8.
  EXPECT_EQ(f.zeroAngles, static_cast<int>(std::llround(c.zeroShare * 400)));
  EXPECT_EQ(f.washed, c.washed ? 1 : 0);
  // Duplicates and washed files drop out of these tallies, so the first sight of each key must
  // make up all 400 stems.
  EXPECT_EQ(f.processed + f.felled, 400) << "every harvested tree is read once";
  int runs = 0;
  // The run lengths must add up to the requested missing positions, so every missing position lies
  // in exactly one run.
  for (const auto& r : faults["missing_position_runs"].GetArray()) runs += r.GetInt();
  EXPECT_EQ(runs, c.missing);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, StandsimFaults,
    ::testing::Values(FaultCase{"none", 0, 0, 0, 0, 0.0, false, 1, "komatsu"},
                      FaultCase{"positions", 17, 0, 0, 0, 0.0, false, 1, "komatsu"},
                      FaultCase{"duplicatesOneFile", 0, 6, 0, 0, 0.0, false, 1, "johndeere"},
                      FaultCase{"duplicatesAcrossFiles", 0, 9, 0, 0, 0.0, false, 3, "komatsu"},
                      FaultCase{"felled", 0, 0, 8, 0, 0.0, false, 1, "rottne"},
                      FaultCase{"dbh", 0, 0, 0, 12, 0.0, false, 1, "komatsu-ext"},
                      FaultCase{"zeroAngles", 0, 0, 0, 0, 0.04, false, 1, "komatsu-ext"},
                      FaultCase{"washed", 0, 0, 0, 0, 0.0, true, 2, "ecolog"},
                      FaultCase{"all", 11, 5, 4, 6, 0.02, true, 2, "komatsu"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lengths are bucketed with min(len, 3), so bucket 3 holds every run of three or more; each bucket
// must be non-empty.
TEST(StandsimFaults, MissingPositionsComeInRunsOfOneTwoAndMore) {
  TempDir dir("runs");
  SimOptions o = smallRun(32, 400);
  o.missingPositions = 20;
  Written w;
  writeAndRead(o, dir, &w);
  std::map<int, int> lengths;
  for (const auto& r : w.truth["faults"]["missing_position_runs"].GetArray()) lengths[std::min(r.GetInt(), 3)]++;
  EXPECT_GT(lengths[1], 0);
  EXPECT_GT(lengths[2], 0);
  EXPECT_GT(lengths[3], 0);
  // the runs in the file are exactly those of the truth: no two runs touch
  std::vector<int> found;
  int current = 0;
  // Counts consecutive stems without a position in file order, closing a run at the next stem that
  // has one. Two truth runs that touched would merge into one longer run here and fail the
  // comparison.
  for (const auto& s : w.result.stems) {
    if (!s.hasPosition) {
      ++current;
    } else if (current) {
      found.push_back(current);
      current = 0;
    }
  }
  // A run that reaches the last stem is closed after the loop.
  if (current) found.push_back(current);
  std::vector<int> truth;
  for (const auto& r : w.truth["faults"]["missing_position_runs"].GetArray()) truth.push_back(r.GetInt());
  // Both lists are sorted so only the lengths are compared, not their order.
  std::sort(found.begin(), found.end());
  std::sort(truth.begin(), truth.end());
  EXPECT_EQ(found, truth);
}

// 1000 felled stems asked of 60: the count is cut to the number of single-tree stems, and runNotes
// must hold exactly one note mentioning felled.
TEST(StandsimFaults, MoreFaultsThanStemsAreCappedAndReported) {
  SimOptions o = smallRun(33, 60);
  o.felled = 1000;
  SimResult r = simulate(o);
  int felled = 0, single = 0;
  for (const auto& s : r.stems) {
    // Each bool adds 0 or 1.
    felled += s.fault == Fault::Felled;
    single += !s.multiTree;
  }
  EXPECT_EQ(felled, single) << "every single-tree stem, no more";
  auto notes = runNotes(r);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("felled"), std::string::npos);
}

}  // namespace
}  // namespace standsim::test
