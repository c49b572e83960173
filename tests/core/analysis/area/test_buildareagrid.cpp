// The area grid stage called through its inputs record: binning stems into
// squares, growing the grid, refusing a grid too large, binning by crane
// positions, and the area shares with their fill and reduction passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "analysis/area/areagrid.h"
#include "areagrid_fixture.h"
#include "core/language_scope.h"

namespace quorvik {
namespace {

using testing::AreaGridObject;
using testing::StemValues;

class AreaGridStage : public testing::AreaPatternTest<AreaGridStage> {
 public:
  testing::LanguageScope english{langEnglish};
  std::unique_ptr<AreaGridObject> w = std::make_unique<AreaGridObject>();

  void fresh() { w = std::make_unique<AreaGridObject>(); }
  void buildGrid() { w->build(); }
};

TEST_F(AreaGridStage, StemsAtOnePointFillTheMiddleOfThreeByThreeSquares) {
  addStem(N0, E0, {.dbh = 200, .m3sub = 0.3, .m3sk = 0.4, .trslFS = 1, .tradhojd = 1800, .diamLastCut = 70});
  addStem(N0, E0, {.dbh = 100, .m3sub = 0.1, .m3sk = 0.2, .trslFS = 1, .tradhojd = 1200, .diamLastCut = 50});
  addStem(N0, E0, {.dbh = 300, .m3sub = 0.5, .m3sk = 0.6, .trslFS = 2, .topplos = true, .tradhojd = 900});
  addStem(N0, E0, {.dbh = 150, .m3sub = 0.2, .m3sk = 0.25, .trslFS = 3, .tradhojd = 1600, .diamLastCut = 40});
  w->build();

  ASSERT_EQ(w->areaGrid.rows(), 3);
  ASSERT_EQ(w->areaGrid.cols(), 3);
  EXPECT_EQ(w->areaGrid.originEasting(), E0 - G);
  EXPECT_EQ(w->areaGrid.originNorthing(), N0 - G);
  EXPECT_EQ(w->areaGridState.areaMaxY, E0 + G);
  EXPECT_EQ(w->areaGridState.areaMaxX, N0 + G);
  EXPECT_EQ(w->xKey, 1);
  EXPECT_EQ(w->yKey, 1);

  const TypeDefs::TGridData& sq = w->areaGrid[1][1];
  EXPECT_EQ(sq.antal, 4);
  EXPECT_NEAR(sq.gy, std::numbers::pi / 4 * (0.04 + 0.01 + 0.09 + 0.0225), 1e-12);
  EXPECT_NEAR(sq.m3fub, 1.1, 1e-12);
  EXPECT_NEAR(sq.m3sk, 1.45, 1e-12);
  EXPECT_EQ(sq.sistaKap, 70 + 50 + 60 + 40);
  // Heights and species volumes only of the stems with a top.
  ASSERT_EQ(sq.numHeights, 3);
  EXPECT_EQ(sq.heights[0], 1800);
  EXPECT_EQ(sq.heights[1], 1200);
  EXPECT_EQ(sq.heights[2], 1600);
  EXPECT_NEAR(sq.trslVolArr[0], 0.6, 1e-12);
  EXPECT_NEAR(sq.trslVolArr[1], 0.4, 1e-12);
  EXPECT_EQ(sq.trslVolArr[2], 0);
  EXPECT_NEAR(sq.trslVolArr[3], 0.2, 1e-12);
  for (const auto& s : w->stems) {
    EXPECT_EQ(s.cluster, -1);
    EXPECT_EQ(s.subCluster, -1);
  }
  int binned = 0;
  for (const auto& c : w->areaGrid.cells()) binned += c.antal;
  EXPECT_EQ(binned, 4);
}

TEST_F(AreaGridStage, GridSpansTheExtentWithOneSpareSquareOnEachSide) {
  const std::pair<int, int> cases[] = {{0, 3}, {1, 3}, {13, 3}, {14, 4}, {26, 4}, {27, 5}};
  for (auto [span, rows] : cases) {
    SCOPED_TRACE(span);
    fresh();
    addStem(N0, E0);
    addStem(N0 + span, E0 + span);
    w->build();
    EXPECT_EQ(w->areaGrid.rows(), rows);
    EXPECT_EQ(w->areaGrid.cols(), rows);
  }
}

TEST_F(AreaGridStage, StemsBeyondTheLastSquareAreClampedIntoIt) {
  // Extent 0..26 m: rows 0..3, the upper bound 26 m lies in the last row.
  // Stems outside the extent (a crane tip, say) fall into the nearest edge square.
  const std::pair<int, int> cases[] = {{0, 1}, {12, 1}, {13, 2}, {25, 2}, {26, 3}, {38, 3}, {60, 3}, {500, 3},
                                       {-13, 0}, {-40, 0}};
  for (auto [offset, index] : cases) {
    SCOPED_TRACE(offset);
    fresh();
    addStem(N0, E0);
    addStem(N0 + 26, E0 + 26);
    addStem(N0 + offset, E0 + offset, {}, false);
    w->build();
    ASSERT_EQ(w->areaGrid.rows(), 4);
    EXPECT_EQ(w->xKey, index);
    EXPECT_EQ(w->yKey, index);
    // The extent's own stems lie in [1][1] and [3][3].
    EXPECT_EQ(w->areaGrid[index][index].antal, index == 1 || index == 3 ? 2 : 1);
  }
}

TEST_F(AreaGridStage, GrowingKeepsEverySquareAtItsPlace) {
  addStem(N0 + 50, E0 + 50, {.m3sub = 0.2, .tradhojd = 1700});
  addStem(N0 + 50, E0 + 50, {.m3sub = 0.3, .tradhojd = 1500});
  addStem(N0 + 80, E0 + 60, {.m3sub = 0.4});
  w->build();
  const int rowsBefore = w->areaGrid.rows(), colsBefore = w->areaGrid.cols();

  // A second document: stems below and above the grid in both directions.
  const int below = addStem(N0 - 100, E0 - 40, {.m3sub = 0.5});
  const int above = addStem(N0 + 300, E0 + 200, {.m3sub = 0.6});
  w->newCoords = {-1, below, -1, above};
  w->build();

  EXPECT_GT(w->areaGrid.rows(), rowsBefore);
  EXPECT_GT(w->areaGrid.cols(), colsBefore);
  EXPECT_LE(w->areaGrid.originEasting(), w->minY);
  EXPECT_LE(w->areaGrid.originNorthing(), w->minX);
  EXPECT_GE(w->areaGridState.areaMaxY, w->maxY);
  EXPECT_GE(w->areaGridState.areaMaxX, w->maxX);
  EXPECT_EQ((w->areaGridState.areaMaxY - w->areaGrid.originEasting()) / G, w->areaGrid.rows() - 1);
  EXPECT_EQ((w->areaGridState.areaMaxX - w->areaGrid.originNorthing()) / G, w->areaGrid.cols() - 1);

  auto at = [&](int northing, int easting) -> const TypeDefs::TGridData& {
    return w->areaGrid.at((easting - w->areaGrid.originEasting()) / G, (northing - w->areaGrid.originNorthing()) / G);
  };
  EXPECT_EQ(at(N0 + 50, E0 + 50).antal, 2);
  EXPECT_NEAR(at(N0 + 50, E0 + 50).m3fub, 0.5, 1e-12);
  // The heights move with their square.
  ASSERT_EQ(at(N0 + 50, E0 + 50).numHeights, 2);
  EXPECT_EQ(at(N0 + 50, E0 + 50).heights[0], 1700);
  EXPECT_EQ(at(N0 + 50, E0 + 50).heights[1], 1500);
  EXPECT_EQ(at(N0 + 80, E0 + 60).antal, 1);
  EXPECT_NEAR(at(N0 + 80, E0 + 60).m3fub, 0.4, 1e-12);
  EXPECT_EQ(at(N0 - 100, E0 - 40).antal, 1);
  EXPECT_EQ(at(N0 + 300, E0 + 200).antal, 1);
  // Only the new stems were binned again.
  int binned = 0;
  for (const auto& c : w->areaGrid.cells()) binned += c.antal;
  EXPECT_EQ(binned, 5);
}

TEST_F(AreaGridStage, EmptySquareIsFilledByTheEighthsOfItsNeighboursWithStems) {
  struct Case {
    std::vector<std::string> rows;
    double area;
    const char* label;
    RGB colour;
  };
  const Case cases[] = {
      {{"888", "8.8", "..."}, 5.0 / 8, "5/8", {96, 255, 96}},  // 5 neighbours, 40 stems
      {{"888", "8.8", "8.."}, 1.0, "1", {0, 255, 0}},          // 6 count as whole
      {{"888", "...", "..."}, 0.0, nullptr, {}},               // 3 are too few
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows[1] + " " + c.rows[2]);
    fresh();
    layout(c.rows);
    w->shares();
    EXPECT_DOUBLE_EQ(cell(1, 1).area, c.area);
    const TSeriesItem* item = square(1, 1);
    if (!c.label) {
      EXPECT_EQ(item, nullptr);
      continue;
    }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->label, c.label);
    EXPECT_EQ(item->colour, c.colour);
    EXPECT_EQ(item->x2, G);
  }
}

TEST_F(AreaGridStage, SwitchedOffFillingAndReduction) {
  layout({"888", "8.8", "..."});
  w->controls.cbFyllTomma = false;
  w->shares();
  for (const auto& c : w->areaGrid.cells()) EXPECT_EQ(c.antal == 0 && c.area > 0, false);

  fresh();
  layout({"1"});
  w->controls.cbReduceraAreal = false;
  w->shares();
  EXPECT_EQ(cell(0, 0).area, 1);
  ASSERT_NE(square(0, 0), nullptr);
  EXPECT_EQ(square(0, 0)->label, "1");
  EXPECT_EQ(square(0, 0)->colour, (RGB{0, 128, 0}));
}

TEST_F(AreaGridStage, LoneSquareKeepsItsFullShareOnlyWhenDense) {
  struct Case {
    int stems;
    double m3sub;
    bool whole;
  };
  const Case cases[] = {{1, 0.1, false},  {9, 0.5, false},   {19, 0.1, false},
                        {20, 0.1, true},  {10, 0.31, true},  {10, 0.29, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stems) + " x " + std::to_string(c.m3sub));
    fresh();
    for (int k = 0; k < c.stems; ++k) addStem(N0, E0, {.m3sub = c.m3sub});
    w->build();
    w->shares();
    const TypeDefs::TGridData& sq = w->areaGrid[1][1];
    const TSeries* layer = w->series.find(Layer::serArealrutor);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->kind, SeriesKind::Square);
    EXPECT_TRUE(layer->active);
    ASSERT_EQ(layer->items.size(), 1u);
    const TSeriesItem& item = layer->items[0];
    EXPECT_EQ(item.x, E0 - G + 1.5 * G);
    EXPECT_EQ(item.y, N0 - G + 1.5 * G);
    if (c.whole) {
      EXPECT_EQ(sq.area, 1);
      EXPECT_EQ(item.label, "1");
      EXPECT_EQ(item.colour, (RGB{0, 128, 0}));
    } else {
      EXPECT_DOUBLE_EQ(sq.area, 1.0 / 9);
      EXPECT_EQ(item.label, "1/9");
      EXPECT_EQ(item.colour, (RGB{255, 228, 228}));
    }
  }
}

TEST_F(AreaGridStage, SeedTreeSquares) {
  // Three single large stems beside an empty square (1, 1).
  struct Case {
    const char* species;
    double m3sub;
    const char* mStam;
    const char* tallAndel;
    bool seedTree;        // the empty square among the stems
    bool stemSquareSeed;  // the middle stem square
  };
  const Case cases[] = {
      {"PPP", 0.6, "", "0.5", true, true},     // sparse large pines
      {"GGG", 0.6, "", "0.5", false, false},   // spruce
      {"PPG", 0.6, "", "0.5", true, true},     // two thirds pine
      {"PPG", 0.6, "", "0.7", false, false},   // ... below a higher pine share
      {"PPP", 0.1, "", "0.5", false, false},   // small stems
      // Above a lower limit: the empty square compares the volume per
      // occupied neighbour (0.3), a stem square the mean stem (0.1).
      {"PPP", 0.1, "0.25", "0.5", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.species) + " " + std::to_string(c.m3sub) + " " + c.mStam + " " + c.tallAndel);
    fresh();
    w->controls.LblEdMStam = c.mStam;
    w->controls.LblEdTallAndel = c.tallAndel;
    layout({"111"}, {.m3sub = c.m3sub}, c.species);
    w->shares();
    EXPECT_EQ(cell(1, 1).gles, c.seedTree);
    if (c.seedTree) {
      EXPECT_EQ(cell(1, 1).area, 1);
      ASSERT_NE(square(1, 1), nullptr);
      EXPECT_EQ(square(1, 1)->label, "1");
      EXPECT_EQ(square(1, 1)->colour, (RGB{0, 0, 255}));
    } else {
      EXPECT_EQ(cell(1, 1).area, 0);
    }
    // A seed-tree stem square counts whole however few cells qualify.
    EXPECT_EQ(cell(1, 0).gles, c.stemSquareSeed);
    if (c.stemSquareSeed) {
      EXPECT_EQ(cell(1, 0).area, 1);
      ASSERT_NE(square(1, 0), nullptr);
      EXPECT_EQ(square(1, 0)->colour, (RGB{0, 0, 255}));
    } else {
      EXPECT_LT(cell(1, 0).area, 1);
    }
  }
}

TEST_F(AreaGridStage, MeanStemLimitFollowsTheNorthingWhenEmpty) {
  const std::pair<int, const char*> cases[] = {
      {7000000, "0.3"}, {6906505, "0.3"}, {6906504, "0.4"}, {6606377, "0.4"}, {6606376, "0.5"}};
  for (auto [areaMinX, shown] : cases) {
    SCOPED_TRACE(areaMinX);
    fresh();
    addStem(areaMinX + G, E0);
    w->build();
    ASSERT_EQ(w->areaGrid.originNorthing(), areaMinX);
    w->shares();
    EXPECT_EQ(w->controls.LblEdMStam, shown);
  }
}

// Whether a grid of rows x cols squares may be made: up to maxSquares, and
// never with a side that is not positive or beyond an index.
TEST(AreaGridSize, FitsUpToTheLargestNumberOfSquares) {
  const auto most = static_cast<std::int64_t>(TAreaGrid::maxSquares);
  const std::int64_t beyondIndex = std::int64_t{std::numeric_limits<int>::max()} + 1;
  struct Case {
    std::int64_t rows, cols;
    bool fits;
  };
  const Case cases[] = {
      {1, 1, true},        {most, 1, true},         {1, most, true},      {most + 1, 1, false},
      {most / 3, 3, true}, {most / 3 + 1, 3, false}, {0, 5, false},       {5, 0, false},
      {-1, 5, false},      {5, -3, false},          {beyondIndex, 1, false}, {-most, -most, false},
  };
  for (const Case& c : cases) EXPECT_EQ(TAreaGrid::fits(c.rows, c.cols), c.fits) << c.rows << " x " << c.cols;
}

// A grid beyond the largest number of squares is refused, new or grown: the
// stage says so, the grid stays as it was and no stem is binned or cleared.
TEST_F(AreaGridStage, GridBeyondTheLargestIsRefusedAndLeavesEverythingAsItWas) {
  // One square too many: a row of stems along the easting makes a grid
  // three squares wide.
  const auto rows = static_cast<std::int64_t>(TAreaGrid::maxSquares) / 3 + 1;
  const int span = static_cast<int>((rows - 2) * G);
  addStem(N0, E0);
  addStem(N0, E0 + span);
  w->xKey = w->yKey = 7;
  EXPECT_FALSE(w->build());
  EXPECT_TRUE(w->areaGrid.empty());
  EXPECT_EQ(w->xKey, 7);
  for (const auto& s : w->stems) EXPECT_EQ(s.cluster, 0);
  // One square fewer along the easting fits (not built here: a quarter of a gigabyte).
  EXPECT_TRUE(TAreaGrid::fits(rows - 1, 3));

  // Growing beyond it: the grid, its origin and bounds stay.
  fresh();
  addStem(N0, E0);
  ASSERT_TRUE(w->build());
  const int minY = w->areaGrid.originEasting(), minX = w->areaGrid.originNorthing();
  const TAreaGridState before = w->areaGridState;
  const int far = addStem(N0, E0 + span);
  w->newCoords = {far};
  w->stems[static_cast<std::size_t>(far)].cluster = 4;
  EXPECT_FALSE(w->build());
  EXPECT_EQ(w->areaGrid.size(), 9u);
  EXPECT_EQ(w->areaGrid.originEasting(), minY);
  EXPECT_EQ(w->areaGrid.originNorthing(), minX);
  EXPECT_EQ(w->areaGridState.areaMaxY, before.areaMaxY);
  EXPECT_EQ(w->areaGridState.areaMaxX, before.areaMaxX);
  EXPECT_EQ(w->binned(), 1);
  EXPECT_EQ(w->stems[static_cast<std::size_t>(far)].cluster, 4);
}

// With crane positions chosen, stems are binned where the tree stood, only
// up to the last stem whose crane position is computed, and a stem without
// a crane position (placed across a gap) not at all. Growing bins only the
// listed stems that qualify, yet clears every listed stem's cluster.
TEST_F(AreaGridStage, CranePositionsBinTheComputedStemsWhereTheTreesStood) {
  auto craneStem = [&](int north, int east) {
    const int s = addStem(N0, E0, {}, false);  // the machine stood at the corner
    auto& c = w->stems[static_cast<std::size_t>(s)].stemCoord;
    c.kranRT90X = north ? N0 + north : 0;
    c.kranRT90Y = east ? E0 + east : 0;
    return s;
  };
  craneStem(0, 0);    // no crane position
  craneStem(20, 30);  // square (3, 2)
  craneStem(20, 31);  // the same square, not yet computed
  w->craneCoordinates = true;
  w->lastReady = 1;
  w->minX = N0, w->maxX = N0 + 40, w->minY = E0, w->maxY = E0 + 40;
  ASSERT_TRUE(w->build());
  EXPECT_EQ(w->binned(), 1);
  EXPECT_EQ(w->areaGrid.at((30 + G) / G, (20 + G) / G).antal, 1);
  EXPECT_EQ(w->xKey, (30 + G) / G);
  EXPECT_EQ(w->stems[0].cluster, 0);
  EXPECT_EQ(w->stems[1].cluster, -1);
  EXPECT_EQ(w->stems[2].cluster, 0);

  // A later document: stem 2 is listed but still not computed, a new stem
  // beyond the grid is computed; indices that name no stem are passed over.
  const int late = craneStem(100, 100);
  w->maxX = N0 + 100, w->maxY = E0 + 100;
  w->lastReady = 1;  // stem 2 and the new stem wait for their crane positions...
  w->newCoords = {-1, 2, late, 99};
  ASSERT_TRUE(w->build());
  EXPECT_EQ(w->binned(), 1);
  EXPECT_EQ(w->stems[2].cluster, -1);
  EXPECT_EQ(w->stems[static_cast<std::size_t>(late)].cluster, -1);
  w->lastReady = late;  // ... until they are computed
  ASSERT_TRUE(w->build());
  EXPECT_EQ(w->binned(), 3);
  EXPECT_EQ(w->areaGrid.at((100 - (w->areaGrid.originEasting() - E0)) / G, (100 - (w->areaGrid.originNorthing() - N0)) / G).antal, 1);
}

}  // namespace
}  // namespace quorvik
