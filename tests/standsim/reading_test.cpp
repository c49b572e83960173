// Simulated objects read back by the workspace: the stem counters equal the
// faults the simulator injected, and crane positions find the trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "opened.h"

namespace standsim::test {
namespace {

struct FaultCase {
  const char* machine;
  std::uint64_t seed;
};

// Printed as its name in the test listing, not as the record's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.machine; }

class SimulatedFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SimulatedFaults, CountersEqualWhatWasInjected) {
  const FaultCase& c = GetParam();
  SimOptions o = smallRun(c.seed, 600);
  o.machine = c.machine;
  o.files = 2;
  o.felled = 5;
  o.duplicates = 4;
  o.missingPositions = 8;
  o.dbhErrors = 3;
  o.zeroBoomShare = 0.02;
  TempDir dir(c.machine);
  Opened op;
  openSimulated(o, dir, &op, false);
  const auto& w = *op.w;
  const auto& faults = op.written.truth["faults"];
  EXPECT_TRUE(w.messages.empty()) << w.messages.front();
  EXPECT_EQ(w.stemRead.totFelled, faults["felled"].GetInt());
  EXPECT_EQ(w.stemRead.totDubletter, faults["duplicates"].GetInt());
  EXPECT_EQ(w.stemRead.totMissingCoords, faults["missing_positions"].GetInt());
  EXPECT_EQ(w.stemRead.totDbhFel, faults["dbh_errors"].GetInt());
  EXPECT_EQ(w.stemRead.totKranvMiss, faults["zero_boom_angle"].GetInt());
  // Gaps of one or two stems between near positions are filled, longer ones not.
  int shortRuns = 0;
  for (const auto& r : faults["missing_position_runs"].GetArray())
    if (r.GetInt() <= 2) shortRuns += r.GetInt();
  EXPECT_EQ(w.stemRead.totAssignedCoords, shortRuns);
  EXPECT_EQ(static_cast<int>(w.stems.size()), 600 - faults["felled"].GetInt());  // felled stems are never processed
}

INSTANTIATE_TEST_SUITE_P(MachineStyles, SimulatedFaults,
                         ::testing::Values(FaultCase{"komatsu", 1}, FaultCase{"komatsu-ext", 2},
                                           FaultCase{"johndeere", 3}),
                         [](const auto& info) {
                           std::string n = info.param.machine;
                           n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                           return n;
                         });

// The crane tip lies where the tree stood; the machine position does not.
TEST(SimulatedCranePositions, FindTheTreesFarBetterThanTheMachinePosition) {
  SimOptions o = smallRun(5, 800);
  TempDir dir("crane");
  Opened op;
  openSimulated(o, dir, &op, false);
  auto& w = *op.w;
  ASSERT_TRUE(w.kranvinkel);
  w.rbKranKoordClick(true);
  std::map<std::int64_t, const Stem*> byKey;
  for (const auto& s : op.written.result.stems) byKey[s.key] = &s;
  std::vector<double> machine, crane;
  for (int i = 0; i <= w.lastReady && i < static_cast<int>(w.stems.size()); ++i) {
    const auto& s = w.stems[static_cast<size_t>(i)];
    if (s.stemCoord.RT90X <= 0 || s.assignedCoord || s.stemCoord.kranRT90X <= 0) continue;
    const Stem* sim = byKey.at(s.stemKey);
    const Vec2 tree = op.written.result.objects[static_cast<size_t>(sim->object)]
                          .trees[static_cast<size_t>(sim->tree)].pos;
    machine.push_back(std::hypot(s.stemCoord.RT90X - tree.n, s.stemCoord.RT90Y - tree.e));
    crane.push_back(std::hypot(s.stemCoord.kranRT90X - tree.n, s.stemCoord.kranRT90Y - tree.e));
  }
  ASSERT_GT(crane.size(), 700u);
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  double m = median(machine), c = median(crane);
  std::printf("median distance to the true tree: machine position %.2f m, crane position %.2f m (%zu stems)\n", m, c,
              crane.size());
  EXPECT_LT(c, 0.5 * m);
  EXPECT_LT(c, 3.0);
}

}  // namespace
}  // namespace standsim::test
