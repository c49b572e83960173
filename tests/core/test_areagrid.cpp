// The area grid: binning stems into squares, growing the grid, the area
// shares with their fill and reduction passes, the settings' handlers and the
// total area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "workspace/childform.h"
#include "analysis/area/keyfigures.h"
#include "common/language.h"
#include "workspace_fixture.h"

namespace quorvik {
namespace {

constexpr int E0 = 500000;   // easting of the test stands
constexpr int N0 = 6500000;  // northing: south of both seed-tree latitude limits
constexpr int G = 13;

struct StemValues {
  int dbh = 150;
  double m3sub = 0.1;
  double m3sk = 0.12;
  int trslFS = 2;
  bool topplos = false;
  int tradhojd = 1500;
  int diamLastCut = 60;
};

class AreaGridTest : public ::testing::Test {
 protected:
  testing::LanguageScope english{langEnglish};
  testing::WorkspaceFixture fx;
  std::unique_ptr<TChildForm> w = fx.workspace();

  void fresh() {
    w = fx.workspace();
  }

  // Appends a positioned stem; grows the extent unless told not to.
  int addStem(int northing, int easting, const StemValues& values = {}, bool growExtent = true) {
    TypeDefs::TStem s;
    s.stemCoord.RT90X = northing;
    s.stemCoord.RT90Y = easting;
    s.dbh = values.dbh;
    s.m3sub = values.m3sub;
    s.m3sk = values.m3sk;
    s.trslFS = static_cast<std::uint8_t>(values.trslFS);
    s.topplos = values.topplos;
    s.tradhojd = values.tradhojd;
    s.diamLastCut = values.diamLastCut;
    w->stems.push_back(s);
    if (growExtent) {
      w->minX = std::min(w->minX, northing);
      w->maxX = std::max(w->maxX, northing);
      w->minY = std::min(w->minY, easting);
      w->maxY = std::max(w->maxY, easting);
    }
    return static_cast<int>(w->stems.size()) - 1;
  }

  // Position of pattern cell (column i along easting, row j along northing).
  static int eastingOf(int i) { return E0 + i * G + G / 2; }
  static int northingOf(int j) { return N0 + j * G + G / 2; }

  // Lays out stems by a pattern: row j of `rows` holds the cells along the
  // easting; '.' is empty, a digit that many stems, 'a'.. 'z' 10..35 stems.
  // `species`, when given, names the species class per stem in order of
  // appearance ('P' pine, 'G' spruce). Builds the grid.
  void layout(const std::vector<std::string>& rows, const StemValues& values = {}, const std::string& species = "") {
    std::size_t next = 0;
    for (int j = 0; j < static_cast<int>(rows.size()); ++j)
      for (int i = 0; i < static_cast<int>(rows[static_cast<std::size_t>(j)].size()); ++i) {
        char c = rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
        int count = c >= '1' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? 10 + (c - 'a') : 0;
        for (int k = 0; k < count; ++k) {
          StemValues s = values;
          if (next < species.size()) s.trslFS = species[next++] == 'P' ? 1 : 2;
          addStem(northingOf(j), eastingOf(i), s);
        }
      }
    w->BuildAreaGrid();
  }

  // The grid index of pattern cell (i, j).
  int gi(int i) const { return (eastingOf(i) - w->areaMinY) / w->gridSize; }
  int gj(int j) const { return (northingOf(j) - w->areaMinX) / w->gridSize; }
  TypeDefs::TGridData& cell(int i, int j) { return w->areaGrid.at(gi(i), gj(j)); }

  // The grid layer's square at pattern cell (i, j), or nullptr.
  const TSeriesItem* square(int i, int j) {
    const TSeries* layer = w->series.find(Layer::serArealrutor);
    if (!layer) return nullptr;
    const double x = w->areaMinY + (gi(i) + 0.5) * w->gridSize;
    const double y = w->areaMinX + (gj(j) + 0.5) * w->gridSize;
    for (const TSeriesItem& item : layer->items)
      if (item.x == x && item.y == y) return &item;
    return nullptr;
  }
};

TEST_F(AreaGridTest, StemsAtOnePointFillTheMiddleOfThreeByThreeSquares) {
  addStem(N0, E0, {.dbh = 200, .m3sub = 0.3, .m3sk = 0.4, .trslFS = 1, .tradhojd = 1800, .diamLastCut = 70});
  addStem(N0, E0, {.dbh = 100, .m3sub = 0.1, .m3sk = 0.2, .trslFS = 1, .tradhojd = 1200, .diamLastCut = 50});
  addStem(N0, E0, {.dbh = 300, .m3sub = 0.5, .m3sk = 0.6, .trslFS = 2, .topplos = true, .tradhojd = 900});
  addStem(N0, E0, {.dbh = 150, .m3sub = 0.2, .m3sk = 0.25, .trslFS = 3, .tradhojd = 1600, .diamLastCut = 40});
  w->BuildAreaGrid();

  ASSERT_EQ(w->areaGrid.rows(), 3);
  ASSERT_EQ(w->areaGrid.cols(), 3);
  EXPECT_EQ(w->areaMinY, E0 - G);
  EXPECT_EQ(w->areaMinX, N0 - G);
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

TEST_F(AreaGridTest, GridSpansTheExtentWithOneSpareSquareOnEachSide) {
  const std::pair<int, int> cases[] = {{0, 3}, {1, 3}, {13, 3}, {14, 4}, {26, 4}, {27, 5}};
  for (auto [span, rows] : cases) {
    SCOPED_TRACE(span);
    fresh();
    addStem(N0, E0);
    addStem(N0 + span, E0 + span);
    w->BuildAreaGrid();
    EXPECT_EQ(w->areaGrid.rows(), rows);
    EXPECT_EQ(w->areaGrid.cols(), rows);
  }
}

TEST_F(AreaGridTest, StemsBeyondTheLastSquareAreClampedIntoIt) {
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
    w->BuildAreaGrid();
    ASSERT_EQ(w->areaGrid.rows(), 4);
    EXPECT_EQ(w->xKey, index);
    EXPECT_EQ(w->yKey, index);
    // The extent's own stems lie in [1][1] and [3][3].
    EXPECT_EQ(w->areaGrid[index][index].antal, index == 1 || index == 3 ? 2 : 1);
  }
}

TEST_F(AreaGridTest, GrowingKeepsEverySquareAtItsPlace) {
  addStem(N0 + 50, E0 + 50, {.m3sub = 0.2, .tradhojd = 1700});
  addStem(N0 + 50, E0 + 50, {.m3sub = 0.3, .tradhojd = 1500});
  addStem(N0 + 80, E0 + 60, {.m3sub = 0.4});
  w->BuildAreaGrid();
  const int rowsBefore = w->areaGrid.rows(), colsBefore = w->areaGrid.cols();

  // A second document: stems below and above the grid in both directions.
  const int below = addStem(N0 - 100, E0 - 40, {.m3sub = 0.5});
  const int above = addStem(N0 + 300, E0 + 200, {.m3sub = 0.6});
  w->newCoords = {-1, below, -1, above};
  w->BuildAreaGrid();

  EXPECT_GT(w->areaGrid.rows(), rowsBefore);
  EXPECT_GT(w->areaGrid.cols(), colsBefore);
  EXPECT_LE(w->areaMinY, w->minY);
  EXPECT_LE(w->areaMinX, w->minX);
  EXPECT_GE(w->areaGridState.areaMaxY, w->maxY);
  EXPECT_GE(w->areaGridState.areaMaxX, w->maxX);
  EXPECT_EQ((w->areaGridState.areaMaxY - w->areaMinY) / G, w->areaGrid.rows() - 1);
  EXPECT_EQ((w->areaGridState.areaMaxX - w->areaMinX) / G, w->areaGrid.cols() - 1);

  auto at = [&](int northing, int easting) -> const TypeDefs::TGridData& {
    return w->areaGrid.at((easting - w->areaMinY) / G, (northing - w->areaMinX) / G);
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

// A square's heights read as 200 values, 0 where none was written; a copy
// owns its own heights.
TEST(GridSquareHeights, ReadAsTwoHundredValuesAndCopyDeeply) {
  TypeDefs::TGridData a;
  const TypeDefs::TGridData& ca = a;
  EXPECT_EQ(ca.heights.size(), 200u);
  EXPECT_EQ(ca.heights[199], 0);
  EXPECT_EQ(std::count(ca.heights.begin(), ca.heights.end(), 0), 200);
  a.heights[a.numHeights++] = 2100;
  TypeDefs::TGridData b = a;
  a.heights[0] = 900;
  EXPECT_EQ(b.heights[0], 2100);
  b = TypeDefs::TGridData{};
  EXPECT_EQ(std::as_const(b).heights[0], 0);
  TypeDefs::TGridData c = std::move(a);
  EXPECT_EQ(c.heights[0], 900);
}

TEST_F(AreaGridTest, StemsFarApartEndTheOpeningWithADistanceError) {
  const std::string message = "Error! Probably too large distance between stems. No analysis done.";
  addStem(N0, E0);
  addStem(N0 + 500000, E0 + 500000);
  w->BuildAreaGrid();
  EXPECT_TRUE(w->DistanceError);
  EXPECT_TRUE(w->areaGrid.empty());
  ASSERT_EQ(fx.sink.messages.size(), 1u);
  EXPECT_EQ(fx.sink.messages[0], message);
  w->cbFyllTommaClick();  // later runs find no grid and no area
  EXPECT_EQ(w->totAreal, 0);

  // A later document far away: the grid cannot grow and stays as it was.
  fresh();
  addStem(N0, E0);
  w->BuildAreaGrid();
  ASSERT_EQ(w->areaGrid.size(), 9u);
  w->newCoords = {addStem(N0 - 400000, E0 + 400000)};
  w->BuildAreaGrid();
  EXPECT_TRUE(w->DistanceError);
  EXPECT_EQ(w->areaGrid.size(), 9u);
  EXPECT_EQ(w->areaGrid[1][1].antal, 1);
}

TEST_F(AreaGridTest, HundredFullSquaresOfThirteenMetresGiveOnePointSixNineHectares) {
  layout(std::vector<std::string>(10, std::string(10, 'k')));  // 20 stems per square
  w->cbFyllTommaClick();
  EXPECT_DOUBLE_EQ(w->squareArea, 0.0169);
  EXPECT_DOUBLE_EQ(w->totAreal, 1.69);
  EXPECT_EQ(w->lblAreal, "1.69 ha");
  int whole = 0, partial = 0;
  for (const auto& c : w->areaGrid.cells()) {
    if (c.area == 1)
      ++whole;
    else if (c.area > 0)
      ++partial;
  }
  EXPECT_EQ(whole, 100);
  EXPECT_EQ(partial, 0);
}

TEST_F(AreaGridTest, EmptySquareIsFilledByTheEighthsOfItsNeighboursWithStems) {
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
    w->cbFyllTommaClick();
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

TEST_F(AreaGridTest, PotentialNeighbourIsFilledOnlyByCellsThatAreNotPotentialNeighbours) {
  // A = (2, 2) and B = (3, 2) each have exactly two neighbours with stems.
  // With filled squares of 4/8 counting as neighbours, A reaches 4 qualifying
  // cells and is filled; B would reach 4 only by counting the filled A.
  const std::vector<std::string> rows = {".888.", "88..8", "8....", "88..8"};
  layout(rows);
  w->cbFyllTommaClick();
  EXPECT_TRUE(cell(2, 2).potNeighb);
  EXPECT_TRUE(cell(3, 2).potNeighb);
  EXPECT_EQ(cell(2, 2).area, 0);  // whole squares only: (1, 2) has 5/8, (2, 1) 4/8

  w->lblEdBehandlaSomHelaChange("4");
  EXPECT_DOUBLE_EQ(cell(1, 2).area, 5.0 / 8);
  EXPECT_DOUBLE_EQ(cell(2, 1).area, 4.0 / 8);
  EXPECT_DOUBLE_EQ(cell(2, 2).area, 4.0 / 8);
  const TSeriesItem* a = square(2, 2);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->label, "4/8");
  EXPECT_EQ(a->colour, (RGB{255, 255, 0}));
  EXPECT_EQ(cell(3, 2).area, 0);
  EXPECT_EQ(square(3, 2), nullptr);
}

TEST_F(AreaGridTest, SwitchedOffFillingAndReduction) {
  layout({"888", "8.8", "..."});
  w->controls.cbFyllTomma = false;
  w->cbFyllTommaClick();
  for (const auto& c : w->areaGrid.cells()) EXPECT_EQ(c.antal == 0 && c.area > 0, false);

  fresh();
  layout({"1"});
  w->controls.cbReduceraAreal = false;
  w->cbFyllTommaClick();
  EXPECT_EQ(cell(0, 0).area, 1);
  ASSERT_NE(square(0, 0), nullptr);
  EXPECT_EQ(square(0, 0)->label, "1");
  EXPECT_EQ(square(0, 0)->colour, (RGB{0, 128, 0}));
}

TEST_F(AreaGridTest, LoneSquareKeepsItsFullShareOnlyWhenDense) {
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
    w->BuildAreaGrid();
    w->cbFyllTommaClick();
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

TEST_F(AreaGridTest, SeedTreeSquares) {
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
    w->cbFyllTommaClick();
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

TEST_F(AreaGridTest, NeighbourSettingsAreClampedAndWrittenBack) {
  using Handler = void (TChildForm::*)(const std::string&);
  struct Case {
    Handler handler;
    std::string TChildControls::*field;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {&TChildForm::lblEdMinNeighboursChange, &TChildControls::lblEdMinNeighbours, "9", "8"},
      {&TChildForm::lblEdMinNeighboursChange, &TChildControls::lblEdMinNeighbours, "3", "4"},
      {&TChildForm::lblEdMinNeighboursChange, &TChildControls::lblEdMinNeighbours, "x", "4"},
      {&TChildForm::lblEdMinNeighboursChange, &TChildControls::lblEdMinNeighbours, "5", "5"},
      {&TChildForm::lblEdRaknaHelaChange, &TChildControls::lblEdRaknaHela, "2", "4"},
      {&TChildForm::lblEdRaknaHelaChange, &TChildControls::lblEdRaknaHela, "12", "8"},
      {&TChildForm::lblEdRaknaHelaChange, &TChildControls::lblEdRaknaHela, "x", "6"},
      {&TChildForm::lblEdBehandlaSomHelaChange, &TChildControls::lblEdBehandlaSomHela, "1", "4"},
      {&TChildForm::lblEdBehandlaSomHelaChange, &TChildControls::lblEdBehandlaSomHela, "x", "8"},
      {&TChildForm::lblEdReduceraRutaChange, &TChildControls::lblEdReduceraRuta, "0", "1"},
      {&TChildForm::lblEdReduceraRutaChange, &TChildControls::lblEdReduceraRuta, "9", "8"},
      {&TChildForm::lblEdReduceraRutaChange, &TChildControls::lblEdReduceraRuta, "x", "6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    fresh();
    layout({"1"});
    (w.get()->*c.handler)(c.typed);
    EXPECT_EQ(w->controls.*c.field, c.shown);
  }

  // The corrected value is the one used: 8 neighbours needed, 5 are not enough.
  fresh();
  layout({"888", "8.8", "..."});
  w->lblEdMinNeighboursChange("9");
  EXPECT_EQ(cell(1, 1).area, 0);
}

TEST_F(AreaGridTest, EmptyOrInactiveSettingLeavesTheLastResult) {
  layout({"888", "8.8", "..."});
  w->cbFyllTommaClick();
  ASSERT_DOUBLE_EQ(cell(1, 1).area, 5.0 / 8);
  w->controls.cbFyllTomma = false;  // not yet applied: no run since
  w->lblEdReduceraRutaChange("");
  EXPECT_EQ(w->controls.lblEdReduceraRuta, "");
  EXPECT_DOUBLE_EQ(cell(1, 1).area, 5.0 / 8);
  w->lblEdMinNeighboursChange("4");  // filling is off: the change does not run
  EXPECT_DOUBLE_EQ(cell(1, 1).area, 5.0 / 8);
  w->lblEdReduceraRutaChange("6");
  EXPECT_EQ(cell(1, 1).area, 0);
}

TEST_F(AreaGridTest, MeanStemLimitFollowsTheNorthingWhenEmpty) {
  const std::pair<int, const char*> cases[] = {
      {7000000, "0.3"}, {6906505, "0.3"}, {6906504, "0.4"}, {6606377, "0.4"}, {6606376, "0.5"}};
  for (auto [areaMinX, shown] : cases) {
    SCOPED_TRACE(areaMinX);
    fresh();
    addStem(areaMinX + G, E0);
    w->BuildAreaGrid();
    ASSERT_EQ(w->areaMinX, areaMinX);
    w->cbFyllTommaClick();
    EXPECT_EQ(w->controls.LblEdMStam, shown);
  }
}

TEST_F(AreaGridTest, DecimalEditsOnEnter) {
  addStem(7000000, E0);
  w->BuildAreaGrid();
  const std::tuple<bool, const char*, const char*> cases[] = {
      {true, "0,35", "0.35"}, {true, "abc", "0.5"}, {true, "", "0.3"},  // emptied: chosen by northing again
      {false, "0,6", "0.6"},  {false, "abc", "0.7"}, {false, "", "0.5"},
  };
  for (auto [mStam, typed, shown] : cases) {
    SCOPED_TRACE(typed);
    if (mStam) {
      w->LblEdMStamKeyPress(typed);
      EXPECT_EQ(w->controls.LblEdMStam, shown);
    } else {
      w->LblEdTallAndelKeyPress(typed);
      EXPECT_EQ(w->controls.LblEdTallAndel, shown);
    }
  }
}

TEST_F(AreaGridTest, SquareSizeIsClampedAndRebuildsTheGridWhenItChanges) {
  const std::tuple<const char*, const char*, int> cases[] = {
      {"", "13", 13}, {"40", "30", 30}, {"3", "5", 5}, {"20", "20", 20}, {"abc", "13", 13}};
  for (auto [typed, shown, size] : cases) {
    SCOPED_TRACE(typed);
    fresh();
    layout({"11", "11"});
    w->areaGrid[1][1].OH = 7;  // survives only when nothing is rebuilt
    w->edKvadratstorlekKeyPress(typed);
    EXPECT_EQ(w->controls.edKvadratstorlek, shown);
    EXPECT_EQ(w->gridSize, size);
    EXPECT_DOUBLE_EQ(w->squareArea, size * size / 10000.0);
    EXPECT_EQ(w->areaGrid[1][1].OH, size == 13 ? 7 : 0);
    EXPECT_EQ(w->areaMinY, w->minY - size);
    int binned = 0;
    for (const auto& c : w->areaGrid.cells()) binned += c.antal;
    EXPECT_EQ(binned, 4);
  }
}

TEST_F(AreaGridTest, KeyFigureTotalsInTheChosenUnit) {
  struct Case {
    const char* unit;
    const char* volumeUnit;
    const char* label;
  };
  const Case cases[] = {
      {"rbSt", "m3sub", "4 no"},          {"rbStHa", "m3sub", "200 no/ha"},    {"rbVol", "m3sub", "1 m3sub"},
      {"rbVol", "m3sk", "1.2 m3sk"},      {"rbVolHa", "m3sub", "50 m3sub/ha"}, {"rbM2Ha", "m3sub", "6.3 m2/ha"},
      {"RbSistaKap", "m3sub", "61 mm"},   {"rbOH", "m3sub", "unchanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    fresh();
    std::string message;
    ASSERT_TRUE(w->controls.set(c.unit, "true", message)) << message;
    ASSERT_TRUE(w->controls.set("ComboVolEnhet", c.volumeUnit, message));
    w->controls.cbReduceraAreal = false;
    for (int k = 0; k < 4; ++k) addStem(N0, E0, {.dbh = 200, .m3sub = 0.25, .m3sk = 0.3, .diamLastCut = 61});
    w->BuildAreaGrid();
    w->lblUttag = "unchanged";
    w->cbFyllTommaClick();
    EXPECT_DOUBLE_EQ(w->totAreal, 0.02);  // one square of 0.0169 ha
    EXPECT_EQ(w->lblAreal, "0.02 ha");
    EXPECT_EQ(w->lblUttag, c.label);
  }

  // Without area the per-hectare figures are left as they were.
  fresh();
  std::string message;
  ASSERT_TRUE(w->controls.set("rbStHa", "1", message));
  EXPECT_FALSE(w->controls.rbM2Ha);
  addStem(N0, E0);
  w->BuildAreaGrid();
  w->lblUttag = "unchanged";
  w->cbFyllTommaClick();  // 1/9 of a square rounds to 0.00 ha
  EXPECT_EQ(w->totAreal, 0);
  EXPECT_EQ(w->lblAreal, "0 ha");
  EXPECT_EQ(w->lblUttag, "unchanged");
}

TEST_F(AreaGridTest, PresentationSwitchesToAnOwnAreaWhenNoAreaIsCalculated) {
  addStem(N0, E0);
  w->hprList = {"object.hpr"};
  w->BuildAreaGrid();
  w->PresentHpr();
  for (const auto& m : fx.sink.messages) EXPECT_EQ(m.rfind("Error at", 0), std::string::npos) << m;
  EXPECT_EQ(w->totAreal, 0);
  EXPECT_FALSE(w->CBBeraknadAreal);
  EXPECT_FALSE(w->CBBeraknadArealEnabled);
  EXPECT_TRUE(w->LblEdEgenArealEnabled);

  fresh();
  layout({"k"});  // 20 stems: a whole square
  w->hprList = {"object.hpr"};
  w->PresentHpr();
  EXPECT_DOUBLE_EQ(w->totAreal, 0.02);
  EXPECT_TRUE(w->CBBeraknadAreal);
  EXPECT_TRUE(w->CBBeraknadArealEnabled);
  EXPECT_FALSE(w->LblEdEgenArealEnabled);
}

}  // namespace
}  // namespace quorvik
