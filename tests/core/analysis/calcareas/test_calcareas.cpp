// Calculation areas: clusters of touching squares, dominant heights from the
// tree heights around each square, and the merging into areas that are
// large enough, on small hand-made grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <utility>

#include "analysis/calcareas/calcareas.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

using testing::WorkspaceFixture;

// A workspace over a hand-made grid of 10 m squares (0.01 ha each).
struct GridObject {
  WorkspaceFixture fixture;
  TypeDefs::TInst inst;  // the default rules: 50 stems for a dominant height, 100 for a prognosis
  std::unique_ptr<TChildForm> w;

  GridObject(int rows, int cols, TChildControls controls = {}) {
    fixture.env.inst = &inst;
    w = fixture.workspace(std::move(controls));
    w->Kestrom = true;
    w->areaGrid.setSquareSize(10);
    w->areaGrid.assign(rows, cols);
    w->areaGrid.setOrigin(500000, 6400000);
    w->xKey = w->yKey = -1;
  }
  // A harvested square with `stems` stems, all of tree height `heightCm`.
  void square(int i, int j, int stems, int heightCm, std::uint8_t species = 1) {
    TypeDefs::TGridData& sq = w->areaGrid.at(i, j);
    sq.area = 1;
    sq.antal = stems;
    sq.numHeights = static_cast<std::uint8_t>(std::min(stems, 200));
    for (int k = 0; k < sq.numHeights; ++k) sq.heights[static_cast<std::size_t>(k)] = heightCm;
    sq.trslVolArr[0] = 0.1 * stems;
    sq.trslVolArr[species] = 0.1 * stems;
  }
  // Squares i0..i1 x j0..j1, each of 50 stems (a sample of its own) at height `m` metres.
  void block(int i0, int i1, int j0, int j1, int m, int stems = 50) {
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) square(i, j, stems, m * 100);
  }
  const std::vector<TypeDefs::TCluster>& clusters() const { return w->clusters; }
  // The live calculation areas of cluster ci.
  std::vector<int> areas(int ci = 0) const {
    std::vector<int> v;
    const auto& subs = w->clusters[static_cast<std::size_t>(ci)].subClusters;
    for (std::size_t k = 0; k < subs.size(); ++k)
      if (subs[k].area > 0) v.push_back(static_cast<int>(k));
    return v;
  }
};

TEST(CalcAreaName, ClusterPlusAreaOverTenThousandInShortestForm) {
  EXPECT_EQ(calcAreaName(3, 2), "3.0002");
  EXPECT_EQ(calcAreaName(3, 0), "3");
  EXPECT_EQ(calcAreaName(0, 12), "0.0012");
  EXPECT_EQ(calcAreaName(12, 345), "12.0345");
  EXPECT_EQ(calcAreaColour(0), (RGB{239, 228, 176}));
  EXPECT_EQ(calcAreaColour(14), (RGB{200, 191, 231}));
}

// The described calculation areas over hand-made clusters: the areas with
// area of the described clusters, in order, with or without the last
// cluster (the summary entry after a division); the single-area check
// agrees with the list for every index, those outside the clusters too.
TEST(DescribedCalcAreas, DescribedClustersAreasWithAreaAndTheSummaryEntry) {
  struct Cluster {
    bool described;
    std::vector<double> areas;
  };
  using Entry = std::tuple<int, int, bool>;  // cluster, area, summary entry
  struct Case {
    const char* what;
    std::vector<Cluster> clusters;
    SummaryEntry summary;
    std::vector<Entry> expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"no clusters", {}, SummaryEntry::Included, {}},
      {"no clusters, summary skipped", {}, SummaryEntry::Skipped, {}},
      {"merged-away, empty and unreadable areas are left out",
       {{true, {0.8, 0, 0.3, -0.1, nan}}, {true, {0.6}}},
       SummaryEntry::Included,
       {{0, 0, false}, {0, 2, false}, {1, 0, true}}},
      {"clusters without a removal description are left out",
       {{false, {0.4}}, {true, {0.7, 0.2}}, {false, {0.9}}, {true, {1.3}}},
       SummaryEntry::Included,
       {{1, 0, false}, {1, 1, false}, {3, 0, true}}},
      {"the summary entry skipped",
       {{false, {0.4}}, {true, {0.7, 0.2}}, {true, {0.9}}},
       SummaryEntry::Skipped,
       {{1, 0, false}, {1, 1, false}}},
      {"an object without described clusters: the empty entry that stands for it",
       {{false, {0.4}}, {false, {0}}},
       SummaryEntry::Included,
       {}},
      {"a described cluster without areas", {{true, {}}, {true, {0.5}}}, SummaryEntry::Skipped, {}},
      {"one cluster only, skipped as the summary entry", {{true, {0.5}}}, SummaryEntry::Skipped, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TypeDefs::TCluster> clusters;
    for (const Cluster& spec : c.clusters) {
      TypeDefs::TCluster& cl = clusters.emplace_back();
      cl.uttBeskr = spec.described;
      for (double a : spec.areas) cl.subClusters.emplace_back().area = a;
    }
    std::vector<Entry> got;
    for (const auto& d : describedCalcAreas(std::as_const(clusters), c.summary)) {
      got.emplace_back(d.cluster, d.index, d.summary);
      EXPECT_EQ(d.area, &clusters[static_cast<std::size_t>(d.cluster)].subClusters[static_cast<std::size_t>(d.index)]);
    }
    EXPECT_EQ(got, c.expected);
    // The writable list holds the same areas.
    std::vector<Entry> writable;
    for (const auto& d : describedCalcAreas(clusters, c.summary)) writable.emplace_back(d.cluster, d.index, d.summary);
    EXPECT_EQ(writable, c.expected);
    for (int ci = -1; ci <= static_cast<int>(clusters.size()); ++ci)
      for (int ai = -1; ai <= 5; ++ai) {
        const bool listed = std::any_of(c.expected.begin(), c.expected.end(), [&](const Entry& e) {
          return std::get<0>(e) == ci && std::get<1>(e) == ai;
        });
        EXPECT_EQ(isDescribedCalcArea(clusters, ci, ai, c.summary), listed) << ci << "." << ai;
      }
  }
}

TEST(Clusters, SquaresTouchingAtACornerShareACluster) {
  GridObject g(6, 6);
  g.square(0, 0, 5, 1500);
  g.square(1, 1, 5, 1500);
  g.square(4, 4, 5, 1500);
  g.w->ClusterPrognosis();
  const auto& grid = g.w->areaGrid;
  EXPECT_EQ(grid.at(0, 0).clusterIndex, 0);
  EXPECT_EQ(grid.at(1, 1).clusterIndex, 0);
  EXPECT_EQ(grid.at(4, 4).clusterIndex, 1);
  EXPECT_EQ(grid.at(0, 1).clusterIndex, -1);
  // Nothing qualifies: one empty entry stands for the object.
  ASSERT_EQ(g.clusters().size(), 3u);
  EXPECT_EQ(g.clusters()[0].squareCount, 2);
  EXPECT_FALSE(g.clusters()[2].uttBeskr);
  EXPECT_EQ(g.clusters()[2].subClusters.size(), 1u);
  EXPECT_FALSE(g.w->uttBeskrivningar);
  // Every square of the layer is silver and unlabelled.
  const TSeries* layer = g.w->series.find(Layer::SerPrognos);
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->items.size(), 3u);
  for (const auto& item : layer->items) {
    EXPECT_EQ(item.colour, (RGB{192, 192, 192}));
    EXPECT_EQ(item.label, "");
  }
}

TEST(Clusters, QualifyByAreaAndStemCount) {
  struct Case {
    int rows, cols, stemsPerSquare;
    bool uttBeskr, kvarPrognos;
  } cases[] = {
      {5, 9, 10, false, false},   // 0.45 ha never qualifies, whatever its stems
      {6, 10, 1, true, false},    // 0.6 ha, 60 stems: a description, no prognosis
      {6, 10, 2, true, true},     // 0.6 ha, 120 stems: both
      {6, 10, 0, false, false},   // no stems at all
  };
  for (const Case& c : cases) {
    GridObject g(c.rows + 2, c.cols + 2);
    for (int i = 1; i <= c.rows; ++i)
      for (int j = 1; j <= c.cols; ++j) g.square(i, j, c.stemsPerSquare, 1600);
    g.w->ClusterPrognosis();
    SCOPED_TRACE(std::to_string(c.rows * c.cols) + " squares of " + std::to_string(c.stemsPerSquare) + " stems");
    ASSERT_GE(g.clusters().size(), 2u);
    EXPECT_EQ(g.clusters()[0].uttBeskr, c.uttBeskr);
    EXPECT_EQ(g.clusters()[0].kvarPrognos, c.kvarPrognos);
    EXPECT_EQ(g.w->uttBeskrivningar, c.uttBeskr);
    EXPECT_EQ(g.w->kvarPrognoser, c.kvarPrognos);
    EXPECT_NEAR(g.clusters()[0].area, 0.01 * c.rows * c.cols, 1e-9);
  }
}

TEST(DominantHeight, NinetiethPercentileOfTheSampleInWholeMetres) {
  GridObject g(8, 12);
  g.block(0, 7, 0, 11, 15);  // 0.96 ha of 15 m squares
  // Square (0, 0) holds 50 heights 10.00, 10.37, 10.74, ... m: its sample is
  // itself, and its dominant height the 45th smallest, 26.28 m -> 26.
  TypeDefs::TGridData& sq = g.w->areaGrid.at(0, 0);
  for (int k = 0; k < 50; ++k) sq.heights[static_cast<std::size_t>(49 - k)] = 1000 + 37 * k;
  g.w->ClusterPrognosis();
  EXPECT_EQ(g.w->areaGrid.at(0, 0).OH, 26);
  EXPECT_EQ(g.w->areaGrid.at(3, 3).OH, 15);
  // A square of few stems samples its neighbours until 50 heights: (2, 2)
  // with n stems at 30 m among 50-stem squares at 15 m takes in its first
  // neighbour (1, 2) and stops there: n + 50 heights, the tall ones last.
  struct Case {
    int tall, oh;
  } cases[] = {{3, 15}, {6, 15}, {7, 30}, {10, 30}};  // positions 48 of 53, 50 of 56, 51 of 57, 54 of 60
  for (const Case& c : cases) {
    GridObject h(8, 12);
    h.block(0, 7, 0, 11, 15);
    h.square(2, 2, c.tall, 3000);
    h.w->ClusterPrognosis();
    EXPECT_EQ(h.w->areaGrid.at(2, 2).OH, c.oh) << c.tall << " tall stems";
  }
}

TEST(Merging, AreaLimitFollowsTheTrackBarAndTheClusterArea) {
  // Two halves of 0.75 ha, 14 m and 22 m: kept apart with a minimum of
  // 0.7 ha, one area with 0.8 ha.
  GridObject g(10, 15);
  g.block(0, 4, 0, 14, 14);
  g.block(5, 9, 0, 14, 22);
  g.w->ClusterPrognosis();
  EXPECT_DOUBLE_EQ(g.w->calcAreas.minSubClusterArea, 0.7);
  // Small areas take small neighbours before large ones, so a square or two
  // of the boundary may change sides.
  auto live = g.areas();
  ASSERT_EQ(live.size(), 2u);
  std::set<long> heights;
  for (int a : live) {
    const auto& area = g.clusters()[0].subClusters[static_cast<std::size_t>(a)];
    EXPECT_NEAR(area.area, 0.75, 0.031);
    EXPECT_NEAR(area.stemCount, 75 * 50, 150);
    heights.insert(std::lround(area.OH));
  }
  EXPECT_EQ(heights, (std::set<long>{14, 22}));

  g.w->TrackBar2Change(3);
  EXPECT_DOUBLE_EQ(g.w->calcAreas.minSubClusterArea, 0.8);
  EXPECT_EQ(g.w->controls.TrackBar2, 3);
  live = g.areas();
  ASSERT_EQ(live.size(), 1u);
  const auto& one = g.clusters()[0].subClusters[static_cast<std::size_t>(live[0])];
  EXPECT_NEAR(one.area, 1.5, 1e-9);
  EXPECT_EQ(one.minOH, 14);
  EXPECT_EQ(one.maxOH, 22);
  EXPECT_DOUBLE_EQ(one.OH, 18);

  // A move within 0.05 ha changes nothing; while the window sets its own controls nothing runs.
  g.w->clusters.clear();
  g.w->ignore = true;
  g.w->TrackBar2Change(0);
  EXPECT_TRUE(g.w->clusters.empty());
  g.w->ignore = false;
  // Back to 0.5 ha: the halves part again.
  g.w->TrackBar2Change(0);
  EXPECT_EQ(g.areas().size(), 2u);
}

TEST(Merging, SmallClusterUsesHalfAHectare) {
  // A cluster of 0.6 ha is below the 0.7 ha minimum: its areas need only
  // 0.5 ha. Here that leaves it one area (two of 0.3 ha cannot stand).
  GridObject g(6, 10);
  g.block(0, 2, 0, 9, 14);
  g.block(3, 5, 0, 9, 22);
  g.w->ClusterPrognosis();
  EXPECT_EQ(g.areas().size(), 1u);
}

TEST(Merging, TheExtremeClassesMergeFirstAndTheAbsorberKeepsItsIndex) {
  // Three 1-ha squares in a row (each its own area from the start); squares
  // of 50 stems are short of the 100 stems an area needs. The merging visits
  // the lowest and highest classes before the middle ones, and the area that
  // absorbs keeps its index and class.
  struct Case {
    int oh[3];
    int stems[3];
    int survivor, ohCl;
    std::size_t areas;
  } cases[] = {
      // 14 m (short) absorbs its 16 m neighbour, though the 16 m square comes later.
      {{14, 16, 22}, {50, 50, 200}, 0, 14, 2},
      // 16 m first in row order, but the 14 m square (class 14) is visited first.
      {{16, 14, 22}, {50, 50, 200}, 1, 14, 2},
      // Both ends short: the 14 m square takes the 18 m one, then the 22 m square takes them.
      {{14, 18, 22}, {50, 200, 50}, 2, 22, 1},
  };
  for (const Case& c : cases) {
    GridObject g(3, 1);
    g.w->areaGrid.setSquareSize(100);
    for (int i = 0; i < 3; ++i) g.square(i, 0, c.stems[i], c.oh[i] * 100);
    g.w->ClusterPrognosis();
    SCOPED_TRACE(std::to_string(c.oh[0]) + " " + std::to_string(c.oh[1]) + " " + std::to_string(c.oh[2]));
    EXPECT_EQ(g.areas().size(), c.areas);
    const auto& a = g.clusters()[0].subClusters[static_cast<std::size_t>(c.survivor)];
    EXPECT_GT(a.area, 0);
    EXPECT_EQ(a.OHCl, c.ohCl);
    EXPECT_EQ(g.w->areaGrid.at(0, 0).subClusterIndex, c.survivor);
    EXPECT_EQ(g.w->areaGrid.at(1, 0).subClusterIndex, c.survivor);
  }
}

TEST(Merging, HoldingAlikeHeightsTogether) {
  struct Case {
    int left, right;
    bool holdTogether;
    std::size_t areas;
  } cases[] = {
      {14, 15, true, 1},   // within 1 m: merged although both are large
      {14, 16, true, 2},   // 2 m apart: kept
      {14, 15, false, 2},  // without the check box: kept
  };
  for (const Case& c : cases) {
    TChildControls controls;
    controls.CBHallIhop = c.holdTogether;
    GridObject g(16, 10, controls);
    g.block(0, 7, 0, 9, c.left);
    g.block(8, 15, 0, 9, c.right);
    g.w->ClusterPrognosis();
    EXPECT_EQ(g.areas().size(), c.areas) << c.left << " and " << c.right << (c.holdTogether ? " held" : "");
  }
  // The click on the check box divides again.
  GridObject g(16, 10);
  g.block(0, 7, 0, 9, 14);
  g.block(8, 15, 0, 9, 15);
  g.w->ClusterPrognosis();
  EXPECT_EQ(g.areas().size(), 2u);
  g.w->controls.CBHallIhop = true;
  g.w->CBAnvLaserClick();
  EXPECT_EQ(g.areas().size(), 1u);
}

// After merging, the neighbour lists name only live areas of the cluster,
// never the area itself, and the relation is mutual; every square's area is
// live, and the areas' sums equal their squares'.
TEST(Merging, ListsAndSquaresStayConsistentOnARoughStand) {
  for (unsigned seed : {1u, 2u, 3u}) {
    GridObject g(24, 24);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> height(12, 24), stems(0, 12), hole(0, 9);
    for (int i = 0; i < 24; ++i)
      for (int j = 0; j < 24; ++j)
        if (hole(rng) != 0) g.square(i, j, stems(rng), height(rng) * 100);
    g.w->ClusterPrognosis();
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_TRUE(g.w->uttBeskrivningar);
    std::map<std::pair<int, int>, std::pair<double, int>> fromSquares;
    for (int i = 0; i < 24; ++i)
      for (int j = 0; j < 24; ++j) {
        const auto& sq = g.w->areaGrid.at(i, j);
        if (!(sq.area > 0) || !g.clusters()[static_cast<std::size_t>(sq.clusterIndex)].uttBeskr) continue;
        ASSERT_GE(sq.subClusterIndex, 0);
        auto& s = fromSquares[{sq.clusterIndex, sq.subClusterIndex}];
        s.first += sq.area * 0.01;
        s.second += sq.antal;
      }
    for (std::size_t ci = 0; ci + 1 < g.clusters().size(); ++ci) {
      const auto& c = g.clusters()[ci];
      if (!c.uttBeskr) continue;
      for (std::size_t k = 0; k < c.subClusters.size(); ++k) {
        const auto& a = c.subClusters[k];
        const auto it = fromSquares.find({static_cast<int>(ci), static_cast<int>(k)});
        if (!(a.area > 0)) {
          EXPECT_EQ(it, fromSquares.end());
          continue;
        }
        ASSERT_NE(it, fromSquares.end());
        EXPECT_NEAR(a.area, it->second.first, 1e-9);
        EXPECT_EQ(a.stemCount, it->second.second);
        EXPECT_TRUE(a.area >= 0.5 || g.areas(static_cast<int>(ci)).size() == 1) << a.area;
        for (const auto* list : {&a.neighbourArr, &a.reservNeighbourArr})
          for (int n : *list) {
            EXPECT_NE(n, static_cast<int>(k));
            ASSERT_GT(c.subClusters[static_cast<std::size_t>(n)].area, 0);
            const auto& other = c.subClusters[static_cast<std::size_t>(n)];
            EXPECT_TRUE(std::count(other.neighbourArr.begin(), other.neighbourArr.end(), static_cast<int>(k)) +
                            std::count(other.reservNeighbourArr.begin(), other.reservNeighbourArr.end(),
                                       static_cast<int>(k)) ==
                        1);
          }
        for (int n : a.reservNeighbourArr)
          EXPECT_EQ(std::count(a.neighbourArr.begin(), a.neighbourArr.end(), n), 0);
      }
    }
  }
}

TEST(Summary, LastClusterSumsTheDescribedAreas) {
  GridObject g(30, 12);
  g.block(0, 9, 0, 11, 14);
  g.block(10, 19, 0, 11, 22);
  g.block(25, 29, 0, 1, 18);  // a separate 0.1 ha cluster: never described
  g.w->ClusterPrognosis();
  ASSERT_EQ(g.clusters().size(), 3u);
  const auto& summary = g.clusters().back();
  EXPECT_TRUE(summary.uttBeskr);
  EXPECT_TRUE(summary.kvarPrognos);
  ASSERT_EQ(summary.subClusters.size(), 1u);
  const auto& all = summary.subClusters[0];
  EXPECT_NEAR(all.area, 2.4, 1e-9);
  EXPECT_EQ(all.stemCount, 240 * 50);
  EXPECT_DOUBLE_EQ(all.OH, 18);
  EXPECT_EQ(g.w->calcAreas.subClCount, 3);  // two areas and the summary
  // Centres: mean grid indices of the squares.
  for (int a : g.areas()) {
    const auto& area = g.clusters()[0].subClusters[static_cast<std::size_t>(a)];
    EXPECT_EQ(area.ymid, 5);
    EXPECT_EQ(area.xMid, area.OH == 14 ? 4 : 14);
    // enough stems for a prognosis (the prognosis itself may still say why it has none)
    EXPECT_EQ(area.resultMessage.find("För litet underlag"), std::string::npos);
  }
  // The separate cluster's squares stay silver on the layer.
  const TSeries* layer = g.w->series.find(Layer::SerPrognos);
  ASSERT_NE(layer, nullptr);
  std::size_t silver = 0;
  for (const auto& item : layer->items)
    if (item.colour == (RGB{192, 192, 192})) ++silver;
  EXPECT_EQ(silver, 10u);
}

TEST(Summary, TooFewStemsForAPrognosisIsSaid) {
  testing::LanguageScope english(langEnglish);
  GridObject g(10, 10);
  g.block(0, 9, 0, 9, 16, 0);
  g.square(0, 0, 60, 1600);  // 60 stems in 1 ha: described, no prognosis
  g.w->ClusterPrognosis();
  const auto live = g.areas();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(g.clusters()[0].subClusters[static_cast<std::size_t>(live[0])].resultMessage,
            "Basis for prognosis too small.");
}

TEST(CalcAreaLayer, LabelsColoursAndTheCurrentSquare) {
  GridObject g(10, 15);
  g.block(0, 4, 0, 14, 14);
  g.block(5, 9, 0, 14, 22);
  g.w->xKey = 7;
  g.w->yKey = 3;
  g.w->ClusterPrognosis();
  const TSeries* layer = g.w->series.find(Layer::SerPrognos);
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->active);
  ASSERT_EQ(layer->items.size(), 150u);
  // Row order: item 0 is square (0, 0), item 7 * 15 + 3 the current square.
  const auto& first = layer->items[0];
  const int a0 = g.w->areaGrid.at(0, 0).subClusterIndex;
  EXPECT_EQ(first.label, calcAreaName(0, a0));
  EXPECT_EQ(first.colour, calcAreaColour(a0));
  EXPECT_DOUBLE_EQ(first.x, 500005);
  EXPECT_DOUBLE_EQ(first.y, 6400005);
  EXPECT_DOUBLE_EQ(first.x2, 10);
  EXPECT_EQ(layer->items[7 * 15 + 3].colour, (RGB{128, 128, 0}));
  EXPECT_EQ(g.w->currentCluster, 0);
  EXPECT_EQ(g.w->currentSubCluster, g.w->areaGrid.at(7, 3).subClusterIndex);
}

TEST(Handlers, OwnBasalAreaEditAndBox) {
  GridObject g(2, 2);
  struct Case {
    const char* typed;
    const char* kept;
    bool checked;
  } cases[] = {{"50", "40", true}, {"12", "20", true}, {"25,5", "25.5", true}, {"", "", false}, {"x", "30", true}};
  for (const Case& c : cases) {
    g.w->controls.CBAnvandEgenGy = true;
    g.w->LblEdEgenGyKeyPress(c.typed);
    EXPECT_EQ(g.w->controls.LblEdEgenGy, c.kept) << c.typed;
    EXPECT_EQ(g.w->controls.CBAnvandEgenGy, c.checked) << c.typed;
  }
  g.w->controls.LblEdEgenGy = "";
  g.w->controls.CBAnvandEgenGy = true;
  g.w->CBAnvandEgenGyClick();
  EXPECT_FALSE(g.w->controls.CBAnvandEgenGy);
}

TEST(Handlers, AnEnteredAgeChangesTheSiteIndexOfTheAffectedAreasOnly) {
  GridObject g(10, 15);
  g.w->lat = 60;  // temperature sum 1133: pine site index 26.5
  g.block(0, 4, 0, 14, 14);
  g.block(5, 9, 0, 14, 22);
  g.w->ClusterPrognosis();
  const auto live = g.areas();
  ASSERT_EQ(live.size(), 2u);
  auto area = [&](int k) -> const TypeDefs::TSubCluster& {
    return g.clusters()[0].subClusters[static_cast<std::size_t>(k)];
  };
  // The area holding square (7, 7) is selected; the other keeps everything.
  const int chosen = g.w->areaGrid.at(7, 7).subClusterIndex;
  const int other = chosen == live[0] ? live[1] : live[0];
  const auto chosenBefore = area(chosen), otherBefore = area(other);
  const auto summaryBefore = g.clusters().back().subClusters[0];
  const std::uint8_t siChosenSquare = g.w->areaGrid.at(7, 7).SI, siOtherSquare = g.w->areaGrid.at(2, 2).SI;
  ASSERT_GT(siChosenSquare, 0);
  g.w->valdaYtorArr = {{0, chosen}};
  g.w->LblEdAlderKeyPress("9");  // one character: nothing
  EXPECT_EQ(area(chosen).alder, chosenBefore.alder);
  g.w->LblEdAlderKeyPress("90");
  EXPECT_EQ(area(chosen).alder, 90);
  EXPECT_NE(area(chosen).SI, chosenBefore.SI);
  EXPECT_EQ(area(chosen).SIstr, "T" + std::to_string(area(chosen).SI));
  EXPECT_EQ(area(other).alder, otherBefore.alder);
  EXPECT_EQ(area(other).SI, otherBefore.SI);
  EXPECT_EQ(g.clusters().back().subClusters[0].SI, summaryBefore.SI);
  EXPECT_NE(g.w->areaGrid.at(7, 7).SI, siChosenSquare);
  EXPECT_EQ(g.w->areaGrid.at(2, 2).SI, siOtherSquare);
  // Without a selection every described area takes the age, the summary too.
  g.w->valdaYtorArr.clear();
  g.w->LblEdAlderKeyPress("60");
  EXPECT_EQ(area(live[0]).alder, 60);
  EXPECT_EQ(area(live[1]).alder, 60);
  EXPECT_EQ(g.clusters().back().subClusters[0].alder, 60);
  // A new division estimates the age again.
  g.w->CBAnvLaserClick();
  EXPECT_EQ(area(chosen).alder, chosenBefore.alder);
}

TEST(Handlers, NothingDividesWithoutTreeHeights) {
  GridObject g(10, 15);
  g.block(0, 9, 0, 14, 14);
  g.w->Kestrom = false;
  g.w->TrackBar2Change(0);
  g.w->CBAnvLaserClick();
  EXPECT_TRUE(g.w->clusters.empty());
}

TEST(LaserCells, AttachedByOverlapAndAveraged) {
  GridObject g(10, 10);
  g.block(0, 9, 0, 9, 16, 2);  // 1 ha, 200 stems: a prognosis
  // Square (i, j) spans easting 500000 + 10 i .. + 10, northing 6400000 + 10 j .. + 10.
  // Cells of 10 m: one exactly on square (0, 0); one shifted 8 m east (a fifth
  // of a square overlaps (0, 9), too little); one far outside.
  g.w->laserGrid = {{6400010, 500000, 10, 20, 15}, {6400100, 500008, 10, 30, 17}, {7000000, 600000, 10, 99, 99}};
  g.w->ClusterPrognosis();
  const auto live = g.areas();
  ASSERT_EQ(live.size(), 1u);
  const auto& a = g.clusters()[0].subClusters[static_cast<std::size_t>(live[0])];
  ASSERT_EQ(a.laserActiveArr.size(), 3u);
  EXPECT_TRUE(a.laserActiveArr[0]);
  EXPECT_TRUE(a.laserActiveArr[1]);  // covers 0.8 of square (1, 9)
  EXPECT_FALSE(a.laserActiveArr[2]);
  EXPECT_DOUBLE_EQ(a.laserGyHa, 25);
  EXPECT_DOUBLE_EQ(a.laserHgv, 16);
  const auto& all = g.clusters().back().subClusters[0];
  EXPECT_EQ(all.laserActiveArr, a.laserActiveArr);
  EXPECT_DOUBLE_EQ(all.laserGyHa, 25);
}

// A new division starts from nothing: the laser cells drawn for the old
// areas and the panel's description labels go with them.
TEST(LaserCells, ANewDivisionClearsTheCellLayerAndTheDescriptionLabels) {
  GridObject g(10, 10);
  g.block(0, 9, 0, 9, 16, 2);
  g.w->laserGrid = {{6400010, 500000, 10, 20, 15}};
  g.w->ClusterPrognosis();
  g.w->PresentCalcArea(0, 0);
  auto& laser = g.w->series[Layer::SerLaser];
  laser.items.push_back({1, 2, 3, 4, {}, "old"});
  g.w->keyFigures.keyPanel.LblPrognosBeskr = "old area";
  g.w->keyFigures.keyPanel.LblPrognosBeskr2 = "old status";
  g.w->keyFigures.keyPanel.LblPrognosBeskr3 = "old roads";
  g.w->laserGrid.clear();  // the next division has no laser data: nothing redraws the layer
  g.w->ClusterPrognosis();
  EXPECT_TRUE(g.w->series[Layer::SerLaser].items.empty());
  EXPECT_EQ(g.w->keyFigures.keyPanel.LblPrognosBeskr, "");
  EXPECT_EQ(g.w->keyFigures.keyPanel.LblPrognosBeskr2, "");
  EXPECT_EQ(g.w->keyFigures.keyPanel.LblPrognosBeskr3, "");
}

}  // namespace
}  // namespace quorvik
