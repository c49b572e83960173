// Strip roads detected on simulated thinnings against the roads the
// simulated harvester drove.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "common/numtext.h"
#include "core/workspace_fixture.h"
#include "simtest.h"

namespace standsim::test {
namespace {

struct Measured {
  double detected = 0;   // m
  double truth = 0;      // m, roads and turns between them
  double truthRoads = 0; // m, the roads alone
  double share = 0;      // %, as the workspace shows it (with the simulated road width)
  double trueShare = 0;  // %, true length x width over the true area
};

void measure(const SimOptions& o, const TempDir& dir, Measured* m) {
  Written written;
  writeAndRead(o, dir, &written);
  std::vector<std::filesystem::path> files;
  for (const auto& n : written.names)
    if (n.size() > 4 && n.substr(n.size() - 4) == ".hpr") files.push_back(dir.path() / n);
  quorvik::testing::WorkspaceFixture fixture;
  quorvik::TChildControls controls;
  controls.lblEdStickvagsbredd = quorvik::numText(o.roadWidth);
  auto w = fixture.workspace(controls);
  w->OpenFiles(files);
  ASSERT_FALSE(w->stripRoads.LblStickvagsareal.empty());
  const auto& roads = written.truth["strip_roads"];
  m->detected = w->stripRoads.stickvagslangd;
  m->truth = roads["length_m"].GetDouble();
  const auto& lines = roads["lines"].GetArray();
  const auto& kinds = roads["kinds"].GetArray();
  for (rapidjson::SizeType i = 0; i < lines.Size(); ++i) {
    if (std::string(kinds[i].GetString()) != "road") continue;
    const auto& a = lines[i][0];
    const auto& b = lines[i][1];
    m->truthRoads += std::hypot(a[0].GetDouble() - b[0].GetDouble(), a[1].GetDouble() - b[1].GetDouble());
  }
  m->share = w->stripRoads.sharePercent;
  m->trueShare = m->truth * o.roadWidth * 100 / (written.truth["area_ha"].GetDouble() * 10000);
}

// The detected network follows the driven roads: its length lies close to
// the true length of roads and turns, and the share to the true share.
TEST(SimulatedStripRoads, LengthAndShareFollowTheDrivenRoads) {
  struct Case {
    std::uint64_t seed;
    double spacing;
  };
  for (const Case& c : {Case{11, 18}, Case{12, 24}}) {
    SCOPED_TRACE(c.spacing);
    SimOptions o = smallRun(c.seed, 1500);
    o.roadSpacing = c.spacing;
    TempDir dir(std::to_string(c.seed));
    Measured m;
    measure(o, dir, &m);
    std::printf("spacing %.0f m: detected %.0f m, true %.0f m (roads alone %.0f m); share %.0f %% against %.1f %%\n",
                c.spacing, m.detected, m.truth, m.truthRoads, m.share, m.trueShare);
    EXPECT_NEAR(m.detected / m.truth, 1.0, 0.15);
    EXPECT_NEAR(m.share, m.trueShare, 4);
  }
}

}  // namespace
}  // namespace standsim::test
