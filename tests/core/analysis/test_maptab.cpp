// The map tab's computations: the figure layers, the running removal around
// the current stem, the calculation areas' labels and the layer choice.
#include <gtest/gtest.h>

#include <string>

#include "analysis/area/figurelayers.h"
#include "analysis/maplayers.h"
#include "analysis/panel/calcarealabels.h"
#include "common/language.h"

namespace quorvik {
namespace {

class MapTabTest : public ::testing::Test {
 protected:
  void SetUp() override { setLanguageCode(langSwedish); }
  void TearDown() override { setLanguageCode(langSwedish); }
};

// A grid of rows x cols squares, each harvested with the given share and stems.
TAreaGrid filledGrid(int rows, int cols, double share, int stems, double gy = 0.5) {
  TAreaGrid g;
  g.assign(rows, cols);
  for (auto& sq : g.cells()) {
    sq.area = share;
    sq.antal = stems;
    sq.gy = gy;
    sq.m3fub = 0.4 * stems;
  }
  return g;
}

TChildControls unitControls(const char* unit) {
  TChildControls c;
  c.ComboVolEnhet = "m3fub";
  EXPECT_TRUE(c.setFigureUnit(unit, "true"));
  return c;
}

TEST_F(MapTabTest, RunningRemovalTakesTheSmallestWindowOfATenthHectareUnderSixtyMetres) {
  struct Case {
    int side;
    double share;
    std::string label;
    size_t squaresDrawn;
  };
  const Case cases[] = {
      // 13 m squares (0.0169 ha): the 3 x 3 window (39 m) covers 0.152 ha.
      {13, 1.0, "90 st", 9},
      // ... but not when the squares are only partly harvested (0.076 ha); 5 x 5 would span 65 m.
      {13, 0.5, "---", 0},
      // 25 m squares: 3 x 3 spans 75 m, and one square is at most 0.0625 ha.
      {25, 1.0, "---", 0},
      // 40 m squares: a fully harvested square (0.16 ha) shows its own figures.
      {40, 1.0, "10 st", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    TAreaGrid grid = filledGrid(5, 5, c.share, 10);
    grid.setSquareSize(c.side);
    grid.setOrigin(500000, 6000000);
    const TFigureGrid g{grid, 2, 2};
    TSeries window;
    EXPECT_EQ(runningRemovalLabel(g, unitControls("rbSt"), window), c.label);
    EXPECT_EQ(window.items.size(), c.squaresDrawn);
  }
}

TEST_F(MapTabTest, RunningRemovalWindowMarksItsCentreAndStaysInsideTheGrid) {
  TAreaGrid grid = filledGrid(3, 3, 1.0, 4, 0.2);
  grid.setOrigin(500000, 6000000);  // 13 m squares
  const TFigureGrid g{grid, 0, 0};
  TSeries window;
  const TRunningRemoval r = runningRemoval(g, unitControls("rbM2Ha"), 0, 0, 1, window);
  ASSERT_EQ(window.items.size(), 4u);  // the corner's window holds four squares of the grid
  EXPECT_DOUBLE_EQ(r.area, 4 * 0.0169);
  EXPECT_EQ(r.text, "11.8 m2/ha");  // 0.8 m2 on 0.0676 ha
  int olive = 0;
  for (const auto& it : window.items) olive += it.colour == RGB{128, 128, 0};
  EXPECT_EQ(olive, 1);
  EXPECT_EQ(window.items.front().x, 500000 + 6.5);
  EXPECT_EQ(window.items.front().y, 6000000 + 6.5);
}

TEST_F(MapTabTest, FigureLayersSmoothOverTheHarvestedNeighboursThatExist) {
  TAreaGrid grid = filledGrid(3, 3, 1.0, 0);
  grid.at(0, 0).antal = 9;  // the corner: smoothed with its three neighbours
  const TFigureGrid g{grid, -1, -1};
  TSeries actual, smoothed;
  drawFigureLayers(grid, g, unitControls("rbSt"), actual, smoothed);
  ASSERT_EQ(actual.items.size(), 9u);
  EXPECT_EQ(actual.items[0].label, "9");
  EXPECT_EQ(smoothed.items[0].label, "2");  // 9 / 4, rounded
  EXPECT_EQ(smoothed.items[4].label, "1");  // the centre: 9 / 9
  EXPECT_EQ(smoothed.items[8].label, "0");  // the far corner does not see it
  EXPECT_DOUBLE_EQ(grid.at(0, 0).utjUttag, 9);
}

TEST_F(MapTabTest, FigureLayerColoursFollowTheUnitsScale) {
  struct Case {
    const char* unit;
    int stems;
    double oh;
    RGB colour;
  };
  const RGB darkestGreen{0, 128, 0}, pureGreen{0, 255, 0}, silver{192, 192, 192};
  const Case cases[] = {
      {"rbStHa", 50, 0, darkestGreen},  // 50 stems on 0.0169 ha: far beyond 2000 per ha
      {"rbOH", 1, 20, pureGreen},       // dominant height 20 m: the middle of the scale
      {"rbOH", 1, 0, silver},           // no dominant height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    TAreaGrid grid = filledGrid(1, 1, 1.0, c.stems);
    grid.at(0, 0).OH = c.oh;
    const TFigureGrid g{grid, -1, -1};
    TSeries actual, smoothed;
    drawFigureLayers(grid, g, unitControls(c.unit), actual, smoothed);
    ASSERT_EQ(smoothed.items.size(), 1u);
    EXPECT_EQ(smoothed.items[0].colour, c.colour);
    EXPECT_EQ(actual.items[0].colour, c.colour);
  }
  // The current stem's square is olive in both layers.
  TAreaGrid grid = filledGrid(1, 1, 1.0, 3);
  const TFigureGrid g{grid, 0, 0};
  TSeries actual, smoothed;
  drawFigureLayers(grid, g, unitControls("rbSt"), actual, smoothed);
  EXPECT_EQ(actual.items[0].colour, (RGB{128, 128, 0}));
  EXPECT_EQ(smoothed.items[0].colour, (RGB{128, 128, 0}));
}

TEST_F(MapTabTest, LayerSelectorAndBoxesMoveEachOther) {
  TMapLayerControls m;
  int combo = 0;
  selectMapLayerItem(m, combo, mapItemCalcAreas);
  EXPECT_TRUE(m.CBVisaBerakningsytor);
  EXPECT_FALSE(m.CBVisaSI);
  // Unchecking the calculation areas falls back on the grade, then the site index, then item 0.
  setGradeBox(m, combo, true);
  EXPECT_EQ(combo, mapItemCalcAreas);  // the grade box leaves item 2 alone
  setCalcAreasBox(m, combo, false);
  EXPECT_EQ(combo, mapItemGrade);
  setSiteIndexBox(m, combo, true);
  EXPECT_EQ(combo, mapItemGrade);  // the site-index box only moves between items 0 and 1
  setGradeBox(m, combo, false);
  EXPECT_EQ(combo, mapItemSiteIndex);
  setSiteIndexBox(m, combo, false);
  EXPECT_EQ(combo, mapItemRemoval);

  // Item 4 shows the template verdicts with the ages and hides the other prognosis layers.
  TSeriesSet s;
  for (const Layer n : {Layer::SerGmall, Layer::SerGmallText, Layer::SerSI, Layer::SerPrognos, Layer::SerGallringsstyrka,
                        Layer::SerValdaYtor})
    s[n].active = true;
  selectMapLayerItem(m, combo, mapItemTemplateAge);
  applyMapLayers(m, combo, s);
  EXPECT_TRUE(s[Layer::SerGmall].active);
  EXPECT_TRUE(s[Layer::SerGmallText].active);
  EXPECT_FALSE(s[Layer::SerSI].active);
  EXPECT_FALSE(s[Layer::SerPrognos].active);
  EXPECT_FALSE(s[Layer::SerGallringsstyrka].active);
  EXPECT_TRUE(s[Layer::SerValdaYtor].active);
}

TEST_F(MapTabTest, WithoutPrognosisLayersOnlyTheFirstItemIsOffered) {
  TMapLayerControls m;
  int combo = mapItemGrade;
  m.CBVisaGallringsstyrka = true;
  enablePrognosisLayers(m, combo, false);
  EXPECT_EQ(combo, mapItemRemoval);
  EXPECT_FALSE(m.CBVisaGallringsstyrka);
  EXPECT_EQ(mapLayerItems(false).size(), 1u);
  EXPECT_EQ(mapLayerItems(true).size(), 5u);
  EXPECT_EQ(mapLayerItems(true)[4], "Gallringsmall/ålder");
  selectMapLayerItem(m, combo, mapItemCalcAreas);
  EXPECT_EQ(combo, mapItemRemoval);
  setCalcAreasBox(m, combo, true);
  EXPECT_FALSE(m.CBVisaBerakningsytor);
}

TEST_F(MapTabTest, CalculationAreaFigureByViewAndUnit) {
  TypeDefs::TSubCluster a;
  a.area = 2;
  a.OH = 17.26;
  auto& removal = a.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses];
  removal[0] = 300, removal[1] = 12, removal[2] = 81.4;
  a.successful = true;
  a.trslKvarArr[0][0] = 1400, a.trslKvarArr[0][1] = 40;
  struct Case {
    const char* unit;
    bool removal;
    std::string label, withUnit;
  };
  const Case cases[] = {
      {"rbSt", true, "300", "300 st"},         {"rbStHa", true, "150", "150 st/ha"},
      {"rbVol", true, "81", "81.4 m3fub"},     {"rbM2Ha", true, "6", "6 m2/ha"},
      {"rbOH", true, "17.3", "17.3 m"},        {"rbM2Ha", false, "20", "20 m2/ha"},
      {"rbStHa", false, "700", "700 st/ha"},   {"RbSistaKap", true, " ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + (c.removal ? " removal" : " remaining"));
    TChildControls controls = unitControls(c.unit);
    controls.RBUttag = c.removal;
    controls.RBKvar = !c.removal;
    const TCalcAreaFigure f = calcAreaFigure(a, controls);
    EXPECT_EQ(f.label, c.label);
    EXPECT_EQ(f.withUnit, c.withUnit);
  }
  // A remaining stand without a prognosis has no figure.
  a.successful = false;
  TChildControls controls = unitControls("rbM2Ha");
  controls.RBUttag = false, controls.RBKvar = true;
  EXPECT_EQ(calcAreaFigure(a, controls).label, " ");
}

}  // namespace
}  // namespace quorvik
