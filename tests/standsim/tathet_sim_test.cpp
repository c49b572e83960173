// Stand density along the strip roads of simulated thinnings, against the
// basal area the simulated harvester took out of its roads per length of road.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "opened.h"
#include "analysis/striproads/tathet.h"

namespace standsim::test {
namespace {

// Every described calculation area with stretches has a density in the range
// the simulated roads give, and together the areas agree with the same
// measure taken over the whole object. The boom-angle window misses the road
// trees right beside the machine (a tree 2 m to the side and 3 m ahead stands
// at 34 degrees) and takes in some beside the road further out, so the
// measure lies somewhat below the true basal area of the roads; the
// sub-stands differ in density, so the areas spread around it.
TEST(SimulatedDensity, FollowsTheTreesTakenOutOfTheRoads) {
  SimOptions o = smallRun(31, 2500);
  TempDir dir("density");
  Opened op;
  openSimulated(o, dir, &op);
  const Written& written = op.written;
  auto& w = op.w;
  ASSERT_TRUE(w->uttBeskrivningar);
  ASSERT_FALSE(w->stripRoads.stemGroupArr.empty());
  w->BtnBerTathetClick();
  EXPECT_TRUE(w->messages.empty());

  // The truth: basal area and stems of the trees standing in the driven roads, per 500 m.
  const auto& truth = written.truth;
  double roadGy = 0, roadStems = 0;
  for (const auto& s : truth["stems"].GetArray())
    if (s["in_road"].GetBool()) {
      const double d = s["dbh_mm"].GetDouble();
      roadGy += std::numbers::pi / 4 * d * d / 1e6;
      roadStems += 1;
    }
  const double length = truth["strip_roads"]["length_m"].GetDouble();
  const double trueGy = 500 * roadGy / length, trueSt = 500 * roadStems / length;

  // The same measure over the whole object: the stems the boom-angle window
  // calls strip road trees, per 500 m of the detected network.
  const int G = quorvik::tathet::editValue(w->controls.LblEdKranvSvTrsl).value();
  double windowGy = 0, windowStems = 0;
  for (const auto& s : w->stems)
    if (s.stemCoord.RT90X > 0 && s.stemGr >= 0 &&
        quorvik::tathet::isStripRoadTree(s.stemCoord.craneAngle, G, w->Manufacturer, false, 0)) {
      windowGy += quorvik::tathet::basalArea(s.dbh);
      windowStems += 1;
    }
  const double objectGy = 500 * windowGy / w->stripRoads.stickvagslangd, objectSt = 500 * windowStems / w->stripRoads.stickvagslangd;
  std::printf("object: %.2f m2 and %.0f stems per 500 m in the window (G %d, %s); roads: %.2f m2, %.0f stems\n",
              objectGy, objectSt, G, w->Manufacturer.c_str(), trueGy, trueSt);

  int areas = 0, stretches = 0;
  double weighted = 0;
  for (std::size_t ci = 0; ci + 1 < w->clusters.size(); ++ci)
    for (std::size_t ai = 0; ai < w->clusters[ci].subClusters.size(); ++ai) {
      const auto& a = w->clusters[ci].subClusters[ai];
      if (a.antGrupper == 0) continue;
      ++areas;
      std::printf("area %s: %d stretches, %.2f m2 and %d stems per 500 m (roads: %.2f m2, %.0f stems); Sv %s, MSv %s\n",
                  quorvik::calcAreaName(static_cast<int>(ci), static_cast<int>(ai)).c_str(), a.antGrupper,
                  a.tathetGy, a.tathetSt, trueGy, trueSt, a.TGLSvMSv[0].c_str(), a.TGLSvMSv[1].c_str());
      SCOPED_TRACE(quorvik::calcAreaName(static_cast<int>(ci), static_cast<int>(ai)));
      EXPECT_EQ(a.kv30, a.tathetGy);
      EXPECT_GT(a.tathetGy, 0.5 * trueGy);
      EXPECT_LT(a.tathetGy, 1.5 * trueGy);
      EXPECT_GT(a.tathetSt, 0.4 * trueSt);
      EXPECT_LT(a.tathetSt, 2.0 * trueSt);
      weighted += a.tathetGy * a.antGrupper, stretches += a.antGrupper;
      EXPECT_FALSE(a.TGLSvMSv[0].empty());
      EXPECT_FALSE(a.TGLSvMSv[1].empty());
    }
  ASSERT_GE(areas, 2);
  std::printf("areas together: %.2f m2 per 500 m\n", weighted / stretches);
  EXPECT_NEAR(weighted / stretches, objectGy, 0.2 * objectGy);
  EXPECT_LT(objectGy, trueGy);
  EXPECT_GT(objectGy, 0.6 * trueGy);
  EXPECT_EQ(w->series[quorvik::Layer::SerTathetGyTGLBerYta].items.size(), static_cast<std::size_t>(areas));
}

}  // namespace
}  // namespace standsim::test
