// The harvested-tree selection and the comparison table of the follow-up tab.
#include <gtest/gtest.h>

#include "analysis/selection/selection.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

TypeDefs::TStem stem(int dbh, int craneAngle, int bioAdapt = 0, double m3sub = 0.1, int trslFS = 1,
                     int lastCut = 0) {
  TypeDefs::TStem s;
  s.dbh = dbh;
  s.stemCoord.craneAngle = craneAngle;
  s.stemCoord.craneAngleLastLog = lastCut;
  s.bioAdapt = bioAdapt;
  s.m3sub = m3sub;
  s.m3sk = m3sub * 1.2;
  s.trslFS = static_cast<std::uint8_t>(trslFS);
  s.tradhojd = 1500;
  return s;
}

TSelectionControls rule(const char* name, const char* limit = "30") {
  TChildControls c;
  std::string msg;
  EXPECT_TRUE(c.set(name, "true", msg)) << msg;
  EXPECT_TRUE(c.set("edKranvinkel", limit, msg)) << msg;
  return c.selection;
}

TEST(Selection, ValueByRule) {
  const struct {
    const char* rule;
    int bio, angle, value;
  } cases[] = {
      {"rbAllaTrad", 0, 90, 1},     {"rbAllaTrad", 2, 90, 3},      {"rbBioflagga", 0, 0, 0},
      {"rbBioflagga", 3, 90, 3},    {"rbKranvinkel", 0, 30, 1},    {"rbKranvinkel", 0, -30, 1},
      {"rbKranvinkel", 1, 31, 0},   {"rbKranvinkel", 2, -10, 3},   {"rbKranOchBio", 0, -10, 0},
      {"rbKranOchBio", 2, -10, 2},  {"rbKranOchBio", 2, 60, 0},    {"rbKranEllerBio", 0, 60, 0},
      {"rbKranEllerBio", 2, 60, 2}, {"rbKranEllerBio", 0, 10, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(selectionValue(rule(c.rule), c.bio, c.angle), c.value) << c.rule << " bio " << c.bio << " a " << c.angle;
}

struct SelectionFixture : ::testing::Test {
  testing::WorkspaceFixture fx;
  std::unique_ptr<TChildForm> w = fx.workspace();
  void SetUp() override {
    setLanguageCode(langSwedish);
    w->volEnhetStr = "(m3fub)";
  }
  void TearDown() override { setLanguageCode(langSwedish); }
};

TEST_F(SelectionFixture, CraneAngleAboveHalfCircleIsNegative) {
  // 350 degrees is -10: inside ±30. 200 is -160: outside.
  w->stems = {stem(100, 350, 0), stem(100, 350, 2), stem(100, 200, 0, 0.1, 1, 200), stem(100, 0, 0, 0.1, 1, 340)};
  std::string msg;
  w->controls.set("rbKranOchBio", "true", msg);
  w->UrvalAvverkade();
  EXPECT_EQ(w->stems[0].passed, 0);
  EXPECT_EQ(w->stems[1].passed, 2);
  w->controls.set("rbKranvinkel", "true", msg);
  w->UrvalAvverkade();
  EXPECT_EQ(w->stems[0].passed, 1);
  EXPECT_EQ(w->stems[2].passed, 0);
  // The angle at the last cut.
  w->stems[3].stemCoord.craneAngle = 90;
  w->controls.set("radiogrpKranVinkelTyp", "1", msg);
  w->UrvalAvverkade();
  EXPECT_EQ(w->stems[3].passed, 1);
  const auto& chart = w->series[Layer::serUrvalAvverkade].items;
  ASSERT_EQ(chart.size(), 4u);
  EXPECT_DOUBLE_EQ(chart[3].y, -20);
  EXPECT_EQ(chart[2].colour, colours::silver);
  EXPECT_EQ(chart[3].colour, colours::blue);
  const auto& limits = w->series[Layer::serKranvinkelGranser].items;
  ASSERT_EQ(limits.size(), 2u);
  EXPECT_DOUBLE_EQ(limits[0].y, 30);
  EXPECT_DOUBLE_EQ(limits[1].y2, -30);
  EXPECT_DOUBLE_EQ(limits[0].x2, 4);
}

TEST_F(SelectionFixture, ClassRowsTotalsAndFunctionsBuiltOnce) {
  w->stems = {stem(35, 0, 0, 0.02), stem(405, 90, 2, 1.5), stem(405, 10, 3, 1.7), stem(210, 100, 0, 0.5)};
  std::string msg;
  w->UrvalAvverkade();  // all trees
  const auto& vg = w->functions.sgVolymAvverkade;
  EXPECT_EQ(vg.at(0, 0), "DBH-klass");
  EXPECT_EQ(vg.at(0, 2), "0-");
  EXPECT_EQ(vg.at(0, 21), "400-");
  EXPECT_EQ(vg.at(1, 0), "Volym (m3fub)");
  EXPECT_EQ(vg.at(2, 1), "4");   // all stems
  EXPECT_EQ(vg.at(2, 2), "1");   // class 1
  EXPECT_EQ(vg.at(2, 21), "2");  // class 20
  EXPECT_EQ(vg.at(1, 21), "3.2");
  EXPECT_EQ(vg.at(2, 3), "");    // empty classes stay blank
  EXPECT_EQ(w->stems[1].passed, 3);
  EXPECT_EQ(w->stems[0].passed, 1);
  EXPECT_TRUE(w->functions.medelvolArr.built);
  EXPECT_DOUBLE_EQ(w->functions.medelvolArr.rows[1][20], 1.6);
  const auto& ug = w->selection.SgUrvalAvverkade;
  EXPECT_EQ(ug.at(0, 1), "Urval");
  EXPECT_EQ(ug.at(1, 1), "4");
  EXPECT_EQ(ug.at(2, 1), "100%");
  EXPECT_EQ(ug.at(4, 1), "100%");

  // A narrower selection leaves the functions as built.
  w->controls.set("rbKranvinkel", "true", msg);
  w->UrvalAvverkade();
  EXPECT_EQ(ug.at(1, 1), "2");
  EXPECT_EQ(ug.at(2, 1), "50%");  // one of the two fuel-adapted stems
  EXPECT_EQ(ug.at(3, 1), "1.7");
  EXPECT_EQ(ug.at(4, 1), "46%");  // 1.72 of 3.72
  EXPECT_DOUBLE_EQ(w->functions.medelvolArr.rows[1][20], 1.6);

  // A new volume unit rebuilds them from the current selection, over bark.
  w->ComboVolEnhetChange("m3sk");
  EXPECT_EQ(w->volEnhetStr, "(m3sk)");
  EXPECT_DOUBLE_EQ(w->functions.medelvolArr.rows[1][20], 2.04);
  EXPECT_EQ(w->functions.sgVolymAvverkade.at(4, 0), "Medelvolym (m3sk)");
}

TEST_F(SelectionFixture, ComparisonWithoutInventory) {
  w->stems = {stem(200, 0, 0, 0.3, 1), stem(200, 90, 0, 0.3, 2)};
  w->totAreal = 2.5;
  w->UrvalAvverkade();
  const auto& g = w->selection.sgSammanstallning;
  EXPECT_EQ(g.at(5, 0), "Stamantal före ");
  EXPECT_EQ(g.at(5, 1), "0");  // before: zeros without an inventory
  EXPECT_EQ(g.at(2, 1), "");   // no removal share
  EXPECT_EQ(g.at(3, 1), "");   // no quotient
  EXPECT_EQ(g.at(1, 0), "");   // no area row unless per hectare
  EXPECT_EQ(g.at(6, 1), "2");
  EXPECT_EQ(g.at(6, 2), "1");
  EXPECT_EQ(g.at(13, 1), "");  // no mean stem for an empty block
  EXPECT_EQ(g.at(14, 1), "0.3");
  EXPECT_EQ(g.at(22, 1), "200");
  EXPECT_EQ(g.at(26, 1), "200");
  EXPECT_EQ(g.at(30, 1), "15.0");
}

TEST_F(SelectionFixture, PerHectareAndReplacementArea) {
  for (int i = 0; i < 1000; ++i) w->stems.push_back(stem(100, i % 2 ? 0 : 90));
  w->totAreal = 2.5;
  std::string msg;
  w->controls.set("CbPerHektar", "true", msg);
  w->controls.set("RbAllaAvverkade", "true", msg);
  w->UrvalAvverkade();
  auto& g = w->selection.sgSammanstallning;
  EXPECT_EQ(g.at(1, 0), "Areal (ha)");
  EXPECT_EQ(g.at(1, 1), "2.5");
  EXPECT_EQ(g.at(5, 0), "Stamantal uttag ");
  EXPECT_EQ(g.at(5, 1), "400");
  // The remaining harvest of a crane-angle pick.
  w->controls.set("rbKranvinkel", "true", msg);
  w->controls.set("RbAterstoden", "true", msg);
  w->UrvalAvverkade();
  EXPECT_EQ(g.at(6, 0), "Stamantal rest enl hpr ");
  EXPECT_EQ(g.at(6, 1), "200");

  // The replacement area: Enter with a comma; a bad value gives the area back.
  w->controls.selection.CbAnvBerAreal = false;
  w->CbAnvBerArealClick();
  EXPECT_TRUE(w->selection.lblEdErsBerArealEnabled);
  EXPECT_EQ(w->controls.selection.lblEdErsBerAreal, "2.5");
  w->lblEdErsBerArealKeyPress("5,0");
  EXPECT_EQ(g.at(5, 1), "200");
  w->lblEdErsBerArealKeyPress("x");
  EXPECT_EQ(w->controls.selection.lblEdErsBerAreal, "2.5");
  // A value that does not parse leaves the table as it was.
  w->controls.selection.lblEdErsBerAreal = "abc";
  g.set(5, 1, "kept");
  w->UpdateSammanstallning();
  EXPECT_EQ(g.at(5, 1), "kept");
}

TEST_F(SelectionFixture, InventoryGivesBeforeShareAndQuotient) {
  w->stems = {stem(200, 0, 0, 0.3, 1), stem(200, 0, 0, 0.3, 1)};
  w->UrvalAvverkade();
  w->inventory.invTrslArr = {{"Tall", 1}, {"Gran", 2}};
  w->inventory.invTradArr = {{0, 200, 0.3, 15}, {0, 200, 0.3, 15}, {1, 100, 0.1, 10}};
  w->UpdateSammanstallning();
  const auto& g = w->selection.sgSammanstallning;
  EXPECT_EQ(g.at(5, 1), "5");   // before = harvest + after
  EXPECT_EQ(g.at(7, 1), "3");   // after
  EXPECT_EQ(g.at(7, 3), "1");   // spruce after
  EXPECT_EQ(g.at(2, 2), "50");  // pine: half the basal area taken
  EXPECT_EQ(g.at(3, 2), "1");   // pine: DGV 200 / 200
  EXPECT_EQ(g.at(3, 3), "");    // spruce: nothing harvested
  EXPECT_EQ(g.at(27, 3), "100");
  EXPECT_EQ(g.at(31, 3), "10.0");
}

TEST(SelectionControls, SetByName) {
  const struct {
    const char* name;
    const char* value;
    bool ok;
  } cases[] = {{"edKranvinkel", "45", true},       {"edKranvinkel", "", true},      {"edKranvinkel", "123", false},
               {"edKranvinkel", "ab", false},      {"radiogrpKranVinkelTyp", "2", false},
               {"lblEdErsBerAreal", "3,5", true},  {"lblEdErsBerAreal", "x", false}, {"CbPerHektar", "yes", false}};
  for (const auto& c : cases) {
    TChildControls ctl;
    std::string msg;
    EXPECT_EQ(ctl.set(c.name, c.value, msg), c.ok) << c.name << "=" << c.value;
  }
  TChildControls ctl;
  std::string msg;
  ctl.set("rbKranEllerBio", "true", msg);
  EXPECT_FALSE(ctl.selection.rbAllaTrad);
  EXPECT_TRUE(ctl.selection.rbKranEllerBio);
  ctl.set("rbAllaTrad", "true", msg);
  EXPECT_FALSE(ctl.selection.rbKranEllerBio);
}

// The share of the fuel-adapted stems that the selection takes is at most
// all of them, whatever the rule: a stem adapted for stumps only (1) is no
// fuel-adapted stem of the share, selected or not.
TEST_F(SelectionFixture, TheFuelAdaptedShareIsOfTheFuelAdaptedStemsAndAtMostAll) {
  w->stems = {stem(200, 0, 0), stem(200, 0, 1), stem(200, 0, 1), stem(200, 90, 2), stem(200, 0, 3)};
  const struct {
    const char* rule;
    const char* share;
  } cases[] = {{"rbAllaTrad", "100%"}, {"rbBioflagga", "100%"}, {"rbKranvinkel", "50%"}, {"rbKranEllerBio", "100%"}};
  for (const auto& c : cases) {
    std::string msg;
    ASSERT_TRUE(w->controls.set(c.rule, "true", msg)) << msg;
    w->UrvalAvverkade();
    EXPECT_EQ(w->selection.SgUrvalAvverkade.at(2, 1), c.share) << c.rule;
  }
}


// Before an inventory is imported nothing is known of the stand after the
// harvest: the "efter enl inv" block is empty, not a block of zeros, while
// the harvest's blocks are filled. The table has a column for the total and
// one per species class, each with its header, and no column beyond them.
TEST_F(SelectionFixture, TheAfterBlockIsEmptyUntilAnInventoryIsImported) {
  w->stems = {stem(200, 0, 0, 0.3, 1), stem(220, 90, 0, 0.4, 2)};
  w->totAreal = 2.5;
  w->UrvalAvverkade();
  const auto& g = w->selection.sgSammanstallning;
  ASSERT_EQ(g.cells.front().size(), 7u);
  ASSERT_EQ(g.colWidths.size(), 7u);
  const char* headers[] = {"Totalt", "Tall", "Gran", "Björk", "Contorta", "Övrigt"};
  for (size_t col = 1; col < 7; ++col) EXPECT_EQ(g.at(0, col), headers[col - 1]);

  const struct {
    size_t row;        // the block's row of the "after" block ...
    const char* fact;  // ... and a harvest row of the same quantity that is filled
    size_t harvestRow;
  } rows[] = {{7, "stems", 6},       {11, "volume", 10}, {15, "mean stem", 14}, {19, "basal area", 18},
              {23, "DBH", 22},       {27, "DGV", 26},    {31, "HGV", 30}};
  for (const auto& r : rows) {
    EXPECT_NE(g.at(r.row, 0), "") << r.fact << ": the row keeps its title";
    EXPECT_NE(g.at(r.harvestRow, 1), "") << r.fact << " of the harvest";
    for (size_t col = 1; col < 7; ++col) EXPECT_EQ(g.at(r.row, col), "") << r.fact << " after, column " << col;
  }
  // Per hectare changes nothing: still no inventory.
  w->controls.selection.CbPerHektar = true;
  w->UpdateSammanstallning();
  for (const auto& r : rows) EXPECT_EQ(g.at(r.row, 1), "") << r.fact << " after, per hectare";

  // With inventory trees the block is there, zeros included for a species without trees.
  w->inventory.invTrslArr = {{"Tall", 1}};
  w->inventory.invTradArr = {{0, 200, 0.3, 15}};
  w->controls.selection.CbPerHektar = false;
  w->UpdateSammanstallning();
  EXPECT_EQ(g.at(7, 1), "1");
  EXPECT_EQ(g.at(7, 3), "0");
}

// The units of the volume and basal area rows say "/ha" exactly when the
// figures are per hectare (per hektar ticked and an area to divide by); the
// mean stem and the diameters and heights never do.
TEST_F(SelectionFixture, UnitsFollowThePerHectareChoice) {
  w->stems = {stem(200, 0, 0, 0.3, 1), stem(220, 90, 0, 0.4, 2)};
  const struct {
    bool perHektar;
    double area;
    int language;
    size_t row;
    const char* title;
  } cases[] = {
      {false, 2.5, langSwedish, 10, "Volym urval enl hpr (m3fub)"},
      {true, 2.5, langSwedish, 10, "Volym urval enl hpr (m3fub/ha)"},
      {true, 0, langSwedish, 10, "Volym urval enl hpr (m3fub)"},  // nothing to divide by: totals
      {true, 0, langSwedish, 19, "Grundyta efter enl inv (m2)"},
      {false, 2.5, langSwedish, 19, "Grundyta efter enl inv (m2)"},
      {true, 2.5, langSwedish, 19, "Grundyta efter enl inv (m2/ha)"},
      {true, 2.5, langSwedish, 14, "Medelstam urval enl hpr (m3fub)"},
      {true, 2.5, langSwedish, 22, "DBH urval enl hpr (mm)"},
      {true, 2.5, langSwedish, 30, "HGV urval enl hpr (m)"},
      {true, 2.5, langEnglish, 10, "Volume selection based on hpr (m3fub/ha)"},
      {true, 2.5, langFinnish, 18, "Pohjapinta-alavalinnan mukaan hpr(m2/ha)"},
      {true, 2.5, langNorwegian, 17, "Grundflatefør(m2/ha)"},
  };
  for (const auto& c : cases) {
    setLanguageCode(c.language);
    w->totAreal = c.area;
    w->controls.selection.CbPerHektar = c.perHektar;
    w->UrvalAvverkade();
    EXPECT_EQ(w->selection.sgSammanstallning.at(c.row, 0), c.title)
        << "per hektar " << c.perHektar << ", " << c.area << " ha, language " << c.language;
  }
}

// The comparison table's headers are the species table's names in each
// language, "Totalt" first.
TEST_F(SelectionFixture, TheColumnHeadersAreTheSpeciesNames) {
  w->stems = {stem(200, 0, 0, 0.3, 1)};
  const struct {
    int language;
    const char* total;
    const char* pine;
    const char* broadleaf;
  } cases[] = {{langSwedish, "Totalt", "Tall", "Övrigt"},
               {langEnglish, "Total", "Pine", "Broadl."},
               {langNorwegian, "Totalt", "Furu", "Övrigt"},
               {langFinnish, "Total", "Mänty", "Muu puulaji"}};
  for (const auto& c : cases) {
    setLanguageCode(c.language);
    w->UrvalAvverkade();
    const auto& g = w->selection.sgSammanstallning;
    EXPECT_EQ(g.at(0, 1), c.total) << c.language;
    EXPECT_EQ(g.at(0, 2), c.pine) << c.language;
    EXPECT_EQ(g.at(0, 6), c.broadleaf) << c.language;
  }
}

// The summary per hectare on the calculated area follows a new calculation
// of the area (here: a grid without squares, so no area), as the area box
// does.
TEST_F(SelectionFixture, PerHectareFollowsANewCalculatedArea) {
  for (int i = 0; i < 10; ++i) w->stems.push_back(stem(100, 0));
  w->totAreal = 2.5;
  w->controls.selection.CbPerHektar = true;
  w->UrvalAvverkade();
  const auto& g = w->selection.sgSammanstallning;
  EXPECT_EQ(g.at(1, 1), "2.5");
  EXPECT_EQ(g.at(6, 1), "4");
  w->cbFyllTommaClick();  // any area setting calculates the area again
  EXPECT_EQ(w->totAreal, 0);
  EXPECT_EQ(g.at(1, 0), "");  // no area: totals, without the area row
  EXPECT_EQ(g.at(6, 1), "10");
  EXPECT_EQ(replacementAreaText(w->controls.selection, w->totAreal), "");
}

// The replacement-area box shows the calculated area while "Använd beräknad
// areal" is ticked, and the typed area otherwise.
TEST(SelectionArea, TheBoxShowsTheAreaInUse) {
  const struct {
    bool useCalculated;
    const char* typed;
    double totAreal;
    const char* shown;
  } cases[] = {
      {true, "", 2.53, "2.53"},   {true, "4", 2.53, "2.53"}, {true, "", 0, ""},
      {false, "4", 2.53, "4"},    {false, "", 2.53, ""},
  };
  for (const auto& c : cases) {
    TSelectionControls ctl;
    ctl.CbAnvBerAreal = c.useCalculated;
    ctl.lblEdErsBerAreal = c.typed;
    EXPECT_EQ(replacementAreaText(ctl, c.totAreal), c.shown) << c.useCalculated << " '" << c.typed << "' " << c.totAreal;
  }
}

}  // namespace
}  // namespace quorvik
