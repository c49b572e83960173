// Calculation areas of simulated objects: a thinning over three sub-stands
// of different dominant height divides into areas that follow the
// sub-stands, and every area's removal is the sum of the simulated stems in
// its squares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

#include "opened.h"

namespace standsim::test {
namespace {

bool inside(const rapidjson::Value& polygon, double n, double e) {
  bool in = false;
  const auto& p = polygon.GetArray();
  for (rapidjson::SizeType a = 0, b = p.Size() - 1; a < p.Size(); b = a++) {
    const double na = p[a][0].GetDouble(), ea = p[a][1].GetDouble();
    const double nb = p[b][0].GetDouble(), eb = p[b][1].GetDouble();
    if ((na > n) != (nb > n) && e < (eb - ea) * (n - na) / (nb - na) + ea) in = !in;
  }
  return in;
}

// How well the calculation areas follow the sub-stands.
struct AreaMatch {
  int cluster, area;
  double ha;
  double oh;         // computed dominant height
  int stand;         // the sub-stand most of its squares lie in
  double trueOH;     // that sub-stand's dominant height
  double share;      // share of its squares in that sub-stand
};

std::vector<AreaMatch> matchAreas(const quorvik::TChildForm& w, const rapidjson::Document& truth) {
  std::map<std::pair<int, int>, std::map<int, int>> counts;  // area -> stand id -> squares
  const double g = w.areaGrid.squareSize();
  for (int i = 0; i < w.areaGrid.rows(); ++i)
    for (int j = 0; j < w.areaGrid.cols(); ++j) {
      const auto& sq = w.areaGrid.at(i, j);
      if (!(sq.area > 0) || sq.subClusterIndex < 0) continue;
      const double e = w.areaGrid.originEasting() + (i + 0.5) * g, n = w.areaGrid.originNorthing() + (j + 0.5) * g;
      int stand = 0;
      for (const auto& s : truth["stands"].GetArray())
        if (inside(s["polygon"], n, e)) stand = s["id"].GetInt();
      counts[{sq.clusterIndex, sq.subClusterIndex}][stand] += 1;
    }
  std::vector<AreaMatch> out;
  for (const auto& [key, byStand] : counts) {
    int best = 0, bestCount = -1, total = 0;
    for (auto [stand, c] : byStand) {
      total += c;
      if (c > bestCount) best = stand, bestCount = c;
    }
    double trueOH = 0;
    for (const auto& s : truth["stands"].GetArray())
      if (s["id"].GetInt() == best) trueOH = s["dominant_height_m"].GetDouble();
    const auto& a = w.clusters[static_cast<std::size_t>(key.first)].subClusters[static_cast<std::size_t>(key.second)];
    out.push_back({key.first, key.second, a.area, a.OH, best, trueOH, static_cast<double>(bestCount) / total});
  }
  return out;
}

// The dominant height of a square is the 90th percentile of the heights of
// the harvested trees around it. A thinning from below takes the smaller
// trees, so it lies below the stand's dominant height (the mean height of
// its 100 thickest trees per hectare) by about the gap between the two in
// the harvest (under a metre in stands whose height curve is as flat as at
// first thinning); it follows the sub-stands' 4-m steps.
TEST(SimulatedCalcAreas, FollowTheSubStandsAndTheirDominantHeights) {
  const std::uint64_t seed = 21;
  SimOptions o = smallRun(seed, 3000);
  TempDir dir("divide");
  Opened op;
  openSimulated(o, dir, &op);
  const auto& w = *op.w;
  ASSERT_TRUE(w.Kestrom);
  ASSERT_TRUE(w.uttBeskrivningar);
  const auto& truth = op.written.truth;
  // The 90th percentile of the true heights of each sub-stand's harvested trees.
  std::map<int, std::vector<double>> harvested;
  for (const auto& s : truth["stems"].GetArray()) harvested[s["stand"].GetInt()].push_back(s["height_m"].GetDouble());
  std::map<int, double> p90;
  for (auto& [stand, h] : harvested) {
    std::sort(h.begin(), h.end());
    p90[stand] = h[static_cast<std::size_t>(std::lround(0.9 * static_cast<double>(h.size()))) - 1];
  }

  const auto matches = matchAreas(w, truth);
  double weightedShare = 0, total = 0;
  std::map<int, double> standArea, standOH, trueOH;
  for (const AreaMatch& m : matches) {
    std::printf("area %d.%04d: %.2f ha, OH %.1f m, sub-stand %d (%.0f m), %.0f %% of its squares there\n", m.cluster,
                m.area, m.ha, m.oh, m.stand, m.trueOH, 100 * m.share);
    weightedShare += m.share * m.ha;
    total += m.ha;
    standArea[m.stand] += m.ha;
    trueOH[m.stand] = m.trueOH;
  }
  for (const AreaMatch& m : matches) standOH[m.stand] += m.oh * m.ha / standArea[m.stand];
  // Every sub-stand is described by areas of its own, and the squares lie mostly where they belong.
  ASSERT_EQ(standArea.size(), 3u);
  EXPECT_GT(weightedShare / total, 0.75);
  double previous = 0;
  for (auto [stand, oh] : standOH) {
    std::printf("sub-stand %d: dominant height %.1f m, harvest's 90th percentile %.1f m, areas %.2f m\n", stand,
                trueOH[stand], p90[stand], oh);
    EXPECT_NEAR(oh, p90[stand], 1.0) << "sub-stand " << stand;
    // The harvest's 90th percentile lies below the dominant height; the
    // areas' mean, within a metre of it, at most half a metre above.
    EXPECT_LT(p90[stand], trueOH[stand]) << "sub-stand " << stand;
    EXPECT_LT(oh, trueOH[stand] + 0.5) << "sub-stand " << stand;
    EXPECT_GT(oh, trueOH[stand] - 3) << "sub-stand " << stand;
    if (previous > 0) {
      EXPECT_NEAR(oh - previous, 4.0, 1.5) << "sub-stand " << stand;
    }
    previous = oh;
  }
}

TEST(SimulatedCalcAreas, RemovalIsTheSumOfTheSimulatedStemsInTheSquares) {
  SimOptions o = smallRun(22, 2500);
  TempDir dir("removal");
  Opened op;
  openSimulated(o, dir, &op);
  const auto& w = *op.w;
  ASSERT_TRUE(w.uttBeskrivningar);
  const auto byKey = truthStems(op.written.truth);
  // Sums of the simulated stems by the calculation area of the square each stem was binned into.
  struct Sums {
    double stems = 0, basalArea = 0, m3sub = 0, m3sk = 0;
  };
  std::map<std::pair<int, int>, Sums> expected;
  const std::int64_t g = w.areaGrid.squareSize();
  for (const auto& s : w.stems) {
    if (s.stemCoord.RT90Y <= 0) continue;
    const int i = static_cast<int>(
        std::clamp<std::int64_t>((s.stemCoord.RT90Y - w.areaGrid.originEasting()) / g, 0, w.areaGrid.rows() - 1));
    const int j = static_cast<int>(
        std::clamp<std::int64_t>((s.stemCoord.RT90X - w.areaGrid.originNorthing()) / g, 0, w.areaGrid.cols() - 1));
    const auto& sq = w.areaGrid.at(i, j);
    if (sq.subClusterIndex < 0) continue;
    const rapidjson::Value& t = *byKey.at(s.stemKey);
    const double dbh = t["dbh_mm"].GetDouble();
    Sums& e = expected[{sq.clusterIndex, sq.subClusterIndex}];
    e.stems += 1;
    e.basalArea += std::numbers::pi / 4 * dbh * dbh / 1e6;
    e.m3sub += t["m3sub"].GetDouble();
    e.m3sk += s.m3sk;
  }
  ASSERT_GE(expected.size(), 2u);
  Sums described;
  for (const auto& [key, e] : expected) {
    const auto& a = w.clusters[static_cast<std::size_t>(key.first)].subClusters[static_cast<std::size_t>(key.second)];
    const auto& row = a.trslDbhUttArr[0][31];
    SCOPED_TRACE("area " + quorvik::calcAreaName(key.first, key.second));
    EXPECT_EQ(row[0], e.stems);
    EXPECT_NEAR(row[1], e.basalArea, 2e-3 * e.basalArea);  // the files hold whole millimetres
    EXPECT_NEAR(row[2], e.m3sub, 1e-3 * e.m3sub);
    EXPECT_NEAR(row[5], e.m3sk, 1e-9 * e.m3sk);
    described.stems += row[0], described.basalArea += row[1], described.m3sub += row[2], described.m3sk += row[5];
  }
  const auto& all = w.clusters.back().subClusters.front().trslDbhUttArr[0][31];
  EXPECT_EQ(all[0], described.stems);
  EXPECT_NEAR(all[1], described.basalArea, 1e-9 * described.basalArea);
  EXPECT_NEAR(all[2], described.m3sub, 1e-9 * described.m3sub);
  EXPECT_NEAR(all[5], described.m3sk, 1e-9 * described.m3sk);
  // Every stem is in the summary unless its square is in no described cluster.
  int outside = 0;
  for (const auto& s : w.stems)
    if (s.stemCoord.RT90Y > 0 && s.subCluster < 0) ++outside;
  EXPECT_EQ(all[0] + outside, static_cast<double>(std::count_if(w.stems.begin(), w.stems.end(), [](const auto& s) {
              return s.stemCoord.RT90Y > 0;
            })));
}

}  // namespace
}  // namespace standsim::test
