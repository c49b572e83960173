// The area grid over a workspace: a grid refused for its size ending the
// opening, the settings' handlers and what they rerun, the total area and
// the key figures, and the presentation without a calculated area. The
// stage itself (binning, growing, the area shares) is tested through its
// inputs record in analysis/area/test_buildareagrid.cpp.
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
#include "core/workspace_fixture.h"
#include "areagrid_fixture.h"

namespace quorvik {
namespace {

using testing::StemValues;

class AreaGridTest : public testing::AreaPatternTest<AreaGridTest> {
 public:
  testing::LanguageScope english{langEnglish};
  testing::WorkspaceFixture fx;
  std::unique_ptr<TChildForm> w = fx.workspace();

  void fresh() {
    w = fx.workspace();
  }
  void buildGrid() { w->BuildAreaGrid(); }
};

// ---- the grid's placement ----

// A grid of 4 x 3 squares of 10 m, square [0][0]'s lower-left corner at
// easting 512340, northing 6543210.
TAreaGrid placedGrid() {
  TAreaGrid grid;
  grid.setSquareSize(10);
  grid.setOrigin(512340, 6543210);
  grid.assign(4, 3);
  return grid;
}

TEST(AreaGridPlacement, SquareOfAPointCountsFromTheOriginAndClampsIntoTheGrid) {
  const TAreaGrid grid = placedGrid();
  struct Case {
    const char* what;
    std::int64_t easting, northing;
    TSquareIndex square;
  };
  const Case cases[] = {
      {"the origin", 512340, 6543210, {0, 0}},
      {"just below the first squares' upper edges", 512349, 6543219, {0, 0}},
      {"on the first squares' upper edges", 512350, 6543220, {1, 1}},
      {"inside the last squares", 512379, 6543239, {3, 2}},
      {"on the grid's upper edges", 512380, 6543240, {3, 2}},
      {"far beyond the grid", 513000, 6600000, {3, 2}},
      {"less than a square before the origin", 512331, 6543201, {0, 0}},
      {"far before the origin", 500000, 6500000, {0, 0}},
      {"before in easting, beyond in northing", 512000, 6543300, {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(grid.squareOf(c.easting, c.northing), c.square);
  }
}

TEST(AreaGridPlacement, AreaCentreAndCornerFollowTheSquareSize) {
  struct Case {
    int size;
    double hectares;
  };
  const Case cases[] = {{5, 0.0025}, {10, 0.01}, {13, 0.0169}, {30, 0.09}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TAreaGrid grid;
    grid.setSquareSize(c.size);
    grid.setOrigin(512340, 6543210);
    EXPECT_DOUBLE_EQ(grid.squareArea(), c.hectares);
    EXPECT_EQ(grid.corner(2, 1), (TGridPoint{512340.0 + 2 * c.size, 6543210.0 + c.size}));
    EXPECT_EQ(grid.centre(2, 1), (TGridPoint{512340 + 2.5 * c.size, 6543210 + 1.5 * c.size}));
    // An index outside the grid lies where the grid would continue.
    EXPECT_EQ(grid.centre(-1, 0), (TGridPoint{512340 - 0.5 * c.size, 6543210 + 0.5 * c.size}));
  }
  // The window's default size until its edit says otherwise: 13 m, 0.0169 ha as written.
  EXPECT_EQ(TAreaGrid{}.squareSize(), 13);
  EXPECT_EQ(TAreaGrid{}.squareArea(), 0.0169);
}

TEST(AreaGridPlacement, GrowingBelowMovesTheOriginAndEmptyingKeepsIt) {
  TAreaGrid grid = placedGrid();
  grid.at(3, 2).antal = 7;
  grid.grow(2, 1, 1, 0);
  EXPECT_EQ(grid.originEasting(), 512340 - 20);
  EXPECT_EQ(grid.originNorthing(), 6543210 - 10);
  // The square keeps its place on the ground.
  const TSquareIndex moved = grid.squareOf(512375, 6543235);
  EXPECT_EQ(moved, (TSquareIndex{5, 3}));
  EXPECT_EQ(grid.at(moved.i, moved.j).antal, 7);
  grid.clear();
  EXPECT_EQ(grid.squareSize(), 10);
  EXPECT_EQ(grid.originEasting(), 512320);
  EXPECT_EQ(grid.originNorthing(), 6543200);
}

// The area shares and key figures take the squares' place and size from the
// grid: 10 m squares far from the origin and north of the northern seed-tree
// limit.
TEST(AreaGridPlacement, AreaSharesAndKeyFiguresReadThePlacementOfTheGrid) {
  testing::LanguageScope english{langEnglish};
  TAreaGrid grid;
  grid.setSquareSize(10);
  grid.setOrigin(512340, 6950000);
  grid.assign(3, 2);
  grid.at(0, 0).antal = 3;
  grid.at(2, 1).antal = 1;
  TChildControls controls;
  controls.cbFyllTomma = false;
  controls.cbReduceraAreal = false;
  TSeriesSet series;
  updateAreaShares(grid, controls, series);
  // The seed-tree limit follows the origin's northing.
  EXPECT_EQ(controls.LblEdMStam, "0.3");
  const TSeries& layer = series[Layer::serArealrutor];
  ASSERT_EQ(layer.items.size(), 2u);
  EXPECT_EQ(layer.items[0].x, 512345.0);
  EXPECT_EQ(layer.items[0].y, 6950005.0);
  EXPECT_EQ(layer.items[1].x, 512365.0);
  EXPECT_EQ(layer.items[1].y, 6950015.0);
  EXPECT_EQ(layer.items[1].x2, 10.0);
  double totAreal = 0;
  std::string lblAreal, lblUttag;
  updateKeyFigures(grid, controls, totAreal, lblAreal, lblUttag);
  EXPECT_DOUBLE_EQ(totAreal, 0.02);  // two whole squares of 0.01 ha
  EXPECT_EQ(lblAreal, "0.02 ha");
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
  EXPECT_DOUBLE_EQ(w->areaGrid.squareArea(), 0.0169);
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
    EXPECT_EQ(w->areaGrid.squareSize(), size);
    EXPECT_DOUBLE_EQ(w->areaGrid.squareArea(), size * size / 10000.0);
    EXPECT_EQ(w->areaGrid[1][1].OH, size == 13 ? 7 : 0);
    EXPECT_EQ(w->areaGrid.originEasting(), w->minY - size);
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
