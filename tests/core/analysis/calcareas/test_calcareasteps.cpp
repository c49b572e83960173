// The steps of the division into calculation areas on small hand-made
// grids, without a workspace: the first calculation areas (one per square,
// with the dominant height of its sample and its neighbours) and the
// summary of the areas with the summary cluster after them.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "analysis/calcareas/calcareas.h"
#include "calcarea_fixture.h"

namespace quorvik {
namespace {

using testing::CalcAreaObject;

// Squares of 50 m, a quarter of a hectare: two make a cluster large enough to describe.
constexpr int quarter = 50;

// A sample holds the seed square's heights and, while they are fewer than the
// heights a dominant height needs (50), its neighbours'. The dominant height
// is the 90th percentile of the sample in whole metres: of k heights of 20 m
// and 50 of 10 m, the round(0.9 x (k + 50))th smallest.
TEST(CalcAreaSeeds, DominantHeightIsTheNinetiethPercentileOfTheSample) {
  struct Case {
    int seedStems;
    double OH;
  };
  const Case cases[] = {
      {5, 10},   // 55 heights: the 50th (49.5 to even) is 10 m
      {6, 10},   // 56: the 50th
      {7, 20},   // 57: the 51st, the first of 20 m
      {10, 20},  // 60: the 54th
      {50, 20},  // the seed alone is sample enough
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seedStems);
    CalcAreaObject g(2, 1, quarter);
    g.square(0, 0, c.seedStems, 2000);
    g.square(1, 0, 50, 1000);
    ASSERT_TRUE(g.form());
    g.seed();
    EXPECT_EQ(g.areaGrid.at(0, 0).OH, c.OH);
    EXPECT_EQ(g.areaGrid.at(1, 0).OH, 10);  // its own 50 heights suffice
    const auto& a = g.clusters[0].subClusters.at(static_cast<std::size_t>(g.areaGrid.at(0, 0).subClusterIndex));
    EXPECT_EQ(a.OHCl, static_cast<int>(c.OH));
    EXPECT_EQ(a.maxOH, c.OH);
    EXPECT_EQ(a.minOH, c.OH);
    EXPECT_EQ(g.clusters[0].minOHCl, 10);
    EXPECT_EQ(g.clusters[0].maxOHCl, static_cast<int>(c.OH));
  }
}

// Every square of a described cluster starts as a calculation area of its
// own: its area share, stems and dominant height, its side neighbours and,
// apart, those it touches only at a corner.
TEST(CalcAreaSeeds, OneAreaPerSquareWithItsSideAndCornerNeighbours) {
  CalcAreaObject g(3, 3, quarter);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g.square(i, j, 50 + i + 3 * j, (10 + i + j) * 100);
  g.areaGrid.at(2, 2).area = 0.5;  // a filled edge square counts half
  ASSERT_TRUE(g.form());
  g.seed();
  ASSERT_EQ(g.clusters.size(), 1u);
  const auto& c = g.clusters[0];
  ASSERT_EQ(c.subClusters.size(), 9u);
  EXPECT_EQ(c.minOHCl, 10);
  EXPECT_EQ(c.maxOHCl, 14);
  auto index = [&](int i, int j) { return g.areaGrid.at(i, j).subClusterIndex; };
  std::set<int> indices;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE(::testing::Message() << "square " << i << ", " << j);
      const auto& sq = g.areaGrid.at(i, j);
      EXPECT_EQ(sq.clusterIndex, 0);
      indices.insert(sq.subClusterIndex);
      const auto& a = c.subClusters.at(static_cast<std::size_t>(sq.subClusterIndex));
      EXPECT_DOUBLE_EQ(a.area, sq.area * 0.25);
      EXPECT_EQ(a.stemCount, 50 + i + 3 * j);
      EXPECT_EQ(sq.OH, 10 + i + j);
      EXPECT_EQ(a.OHCl, 10 + i + j);
      EXPECT_EQ(a.kv30, -1);
      // Neighbours: the squares sharing a side, and those touching at a corner.
      std::set<int> sides, corners;
      for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj) {
          if ((di == 0 && dj == 0) || !g.areaGrid.inside(i + di, j + dj)) continue;
          (di == 0 || dj == 0 ? sides : corners).insert(index(i + di, j + dj));
        }
      EXPECT_EQ(std::set<int>(a.neighbourArr.begin(), a.neighbourArr.end()), sides);
      EXPECT_EQ(std::set<int>(a.reservNeighbourArr.begin(), a.reservNeighbourArr.end()), corners);
      EXPECT_EQ(a.neighbourCount, static_cast<int>(sides.size()));
      EXPECT_EQ(a.reservNeighbourCount, static_cast<int>(corners.size()));
    }
  EXPECT_EQ(indices, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// A square that touches its cluster only at corners lists those as its neighbours.
TEST(CalcAreaSeeds, CornerOnlySquaresAreEachOthersNeighbours) {
  CalcAreaObject g(2, 2, quarter);
  g.square(0, 0, 50, 1500);
  g.square(1, 1, 50, 1500);
  ASSERT_TRUE(g.form());
  g.seed();
  const auto& a = g.clusters[0].subClusters.at(static_cast<std::size_t>(g.areaGrid.at(0, 0).subClusterIndex));
  EXPECT_EQ(a.neighbourArr, (std::vector<int>{g.areaGrid.at(1, 1).subClusterIndex}));
  EXPECT_TRUE(a.reservNeighbourArr.empty());
}

// The summary gives every live calculation area the mean dominant height
// and the centre of its squares, and appends a cluster with the totals of
// the described areas; squares of undescribed clusters and emptied areas
// take no part.
TEST(CalcAreaSummary, MeansOfTheSquaresAndTheSummaryCluster) {
  CalcAreaObject g(4, 2, quarter);
  g.clusters.resize(2);
  auto& c = g.clusters[0];
  c.uttBeskr = true;
  c.subClusters.resize(3);
  c.subClusters[0].area = 0.75, c.subClusters[0].stemCount = 120;
  c.subClusters[1].area = 0.25, c.subClusters[1].stemCount = 60;
  c.subClusters[2].area = 0;  // merged away
  g.clusters[1].subClusters.resize(1);
  g.clusters[1].subClusters[0].area = 0.5;  // a cluster not described
  // Squares outside every cluster, as the division leaves them, but those laid here.
  for (auto& sq : g.areaGrid.cells()) sq.clusterIndex = sq.subClusterIndex = -1;
  struct Square {
    int i, j, cluster, area;
    double OH;
  };
  for (const Square& s : {Square{0, 0, 0, 0, 10}, Square{1, 0, 0, 0, 12}, Square{0, 1, 0, 0, 17},
                          Square{1, 1, 0, 1, 21}, Square{3, 0, 1, 0, 30}, Square{3, 1, -1, -1, 40}}) {
    auto& sq = g.areaGrid.at(s.i, s.j);
    sq.clusterIndex = s.cluster, sq.subClusterIndex = s.area, sq.OH = s.OH;
  }
  g.uttBeskrivningar = true;
  g.kvarPrognoser = true;
  g.summarise();

  ASSERT_EQ(g.clusters.size(), 3u);
  const auto& a0 = g.clusters[0].subClusters[0];
  EXPECT_DOUBLE_EQ(a0.OH, 13);  // (10 + 12 + 17) / 3
  EXPECT_EQ(a0.xMid, 0);        // (0 + 1 + 0) / 3, whole squares
  EXPECT_EQ(a0.ymid, 0);
  const auto& a1 = g.clusters[0].subClusters[1];
  EXPECT_DOUBLE_EQ(a1.OH, 21);
  EXPECT_EQ(a1.xMid, 1);
  EXPECT_EQ(a1.ymid, 1);
  EXPECT_EQ(g.clusters[0].subClusters[2].OH, 0);
  EXPECT_EQ(g.clusters[1].subClusters[0].OH, 0);

  const auto& summary = g.clusters.back();
  EXPECT_TRUE(summary.uttBeskr);
  EXPECT_TRUE(summary.kvarPrognos);
  ASSERT_EQ(summary.subClusters.size(), 1u);
  const auto& all = summary.subClusters[0];
  EXPECT_DOUBLE_EQ(all.area, 1.0);
  EXPECT_EQ(all.stemCount, 180);
  EXPECT_DOUBLE_EQ(all.OH, 15);  // (10 + 12 + 17 + 21) / 4
  EXPECT_EQ(all.kv30, -1);
  EXPECT_DOUBLE_EQ(summary.area, 1.0);
  EXPECT_EQ(summary.stemCount, 180);
  EXPECT_EQ(summary.squareCount, 4);
}

// Seeding and summarising a described grid: the summary holds the whole
// cluster; a cluster with too few stems is not described, and one empty
// entry stands for the object.
TEST(CalcAreaSummary, AfterSeedingTheSummaryHoldsEveryArea) {
  struct Case {
    int stemsPerSquare;
    bool described;
  };
  for (const Case& c : {Case{50, true}, Case{10, true}, Case{5, false}}) {
    SCOPED_TRACE(c.stemsPerSquare);
    CalcAreaObject g(2, 3, quarter);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j) g.square(i, j, c.stemsPerSquare, 1200 + 100 * j);
    EXPECT_EQ(g.form(), c.described);
    if (!c.described) {
      // The cluster is too thin to describe: an empty entry stands for the object.
      ASSERT_EQ(g.clusters.size(), 2u);
      EXPECT_FALSE(g.clusters[0].uttBeskr);
      ASSERT_EQ(g.clusters.back().subClusters.size(), 1u);
      EXPECT_EQ(g.clusters.back().subClusters[0].area, 0);
      continue;
    }
    g.seed();
    g.summarise();
    ASSERT_EQ(g.clusters.size(), 2u);
    const auto& all = g.clusters.back().subClusters.at(0);
    EXPECT_DOUBLE_EQ(all.area, 1.5);
    EXPECT_EQ(all.stemCount, 6 * c.stemsPerSquare);
    EXPECT_EQ(g.clusters.back().squareCount, 6);
    EXPECT_EQ(g.clusters[0].kvarPrognos, 6 * c.stemsPerSquare >= 100);
    EXPECT_EQ(g.clusters.back().kvarPrognos, g.clusters[0].kvarPrognos);
  }
}

}  // namespace
}  // namespace quorvik
