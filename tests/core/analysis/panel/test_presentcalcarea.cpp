// The key-figure panel on hand-made calculation areas: one, several and all
// areas, removal and remaining stand, own basal area, the strip-road
// indicators, the tables, the chart and the map clicks.
#include <gtest/gtest.h>

#include "analysis/panel/presentcalcarea.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

using testing::LanguageScope;
using testing::WorkspaceFixture;

// A workspace with one described cluster of `n` calculation areas and the
// summary cluster; area k covers grid row k (10 squares of 10 m).
struct PanelObject {
  WorkspaceFixture fixture;
  TypeDefs::TInst inst;
  std::unique_ptr<TChildForm> w;

  explicit PanelObject(int n) {
    fixture.env.inst = &inst;
    w = fixture.workspace();
    w->areaGrid.setSquareSize(10);
    w->areaGrid.assign(n, 10);
    w->xKey = w->yKey = -1;
    TypeDefs::TCluster c;
    c.uttBeskr = c.kvarPrognos = true;
    c.subClusters.resize(static_cast<std::size_t>(n));
    w->clusters.push_back(c);
    TypeDefs::TCluster summary;
    summary.uttBeskr = summary.kvarPrognos = true;
    summary.subClusters.resize(1);
    w->clusters.push_back(summary);
    for (int i = 0; i < n; ++i) {
      area(i).area = 1;
      for (int j = 0; j < 10; ++j) {
        auto& sq = w->areaGrid.at(i, j);
        sq.area = 1;
        sq.clusterIndex = 0;
        sq.subClusterIndex = i;
      }
    }
    w->calcAreas.subClCount = n + 1;
  }
  TypeDefs::TSubCluster& area(int k) { return w->clusters[0].subClusters[static_cast<std::size_t>(k)]; }
  TypeDefs::TSubCluster& summary() { return w->clusters.back().subClusters[0]; }
  // Removal of species s in 20-mm class k: stems, basal area, m3sub, HGV, DGV, m3sk (HGV and DGV as means).
  static void removal(TypeDefs::TSubCluster& a, int s, int k, std::array<double, 6> v) {
    for (int row : {0, s})
      for (int cls : {k, TypeDefs::TSpeciesDbhTable::allClasses}) {
        auto& cell = a.trslDbhUttArr[static_cast<std::size_t>(row)][static_cast<std::size_t>(cls)];
        for (std::size_t i = 0; i < 6; ++i) cell[i] = (i == 3 || i == 4) ? v[i] : cell[i] + v[i];
      }
  }
  // A successful prognosis with the remaining stand of species s (totals).
  static void remaining(TypeDefs::TSubCluster& a, int s, std::array<double, 6> v, double gKvot = 0.8) {
    a.successful = true;
    a.gKvot = gKvot;
    for (int row : {0, s})
      for (std::size_t i = 0; i < 6; ++i) a.trslKvarArr[static_cast<std::size_t>(row)][i] = v[i];
  }
  void showRemaining() {
    w->controls.RBUttag = false;
    w->controls.RBKvar = true;
  }
  const TKeyFigurePanel& panel() const { return w->keyFigures.keyPanel; }
};

TEST(KeyFigures, OwnBasalAreaOnOneHectare) {
  // 30 m2/ha before, 8 m2 removed on 1 ha: 22.0 m2/ha remain, grade round(8 x 100 / 30) = 27 %.
  PanelObject o(1);
  PanelObject::removal(o.area(0), 1, 9, {400, 8, 60, 15, 190, 70});
  o.area(0).resultMessage = "Gallringsstyrka: 40%";
  o.w->controls.CBAnvandEgenGy = true;
  o.w->controls.LblEdEgenGy = "30";
  o.showRemaining();
  o.w->PresentCalcArea(0, 0);
  const auto& p = o.panel();
  EXPECT_DOUBLE_EQ(p.E[0], 22.0);
  EXPECT_DOUBLE_EQ(p.B, 30);
  EXPECT_EQ(p.grade, 27);
  EXPECT_EQ(p.LblPrognosText, "22 m2/ha");
  EXPECT_EQ(p.LblPrognosBeskr2, "Gallringsstyrka: 27%");  // the user's basal area replaces the prognosis
  EXPECT_EQ(p.GBValdPrognos, "Vald yta");
  // With own basal area there is no species mix and no stem or volume figure.
  EXPECT_TRUE(p.LblPrognosBeskr.ends_with("Övr:  \r\n"));
  o.w->controls.rbM2Ha = false;
  o.w->controls.rbStHa = true;
  o.w->PresentCalcArea(0, 0);
  EXPECT_EQ(o.panel().LblPrognosText, "---");
}

TEST(KeyFigures, RemovalOfOneAreaInTheTableAndTexts) {
  PanelObject o(2);
  auto& a = o.area(1);
  a.area = 2;
  a.OH = 17.25;
  a.TGLUtt = "75 - 25 - 0 - 0 - 0";
  a.gModell = "/2011";
  o.inst.loggingFormArr.assign(1, {"Andragallring", "", "", "True"});
  a.loggingFormIndex = 0;
  PanelObject::removal(a, 1, 9, {300, 6, 45, 16, 180, 52});
  PanelObject::removal(a, 2, 12, {100, 2, 15, 18.5, 250, 17});
  // The overall HGV and DGV of the removal, as the removal description leaves them.
  a.trslDbhUttArr[0][31][3] = 16.6;
  a.trslDbhUttArr[0][31][4] = 201;
  o.w->currentCluster = 0;
  o.w->currentSubCluster = 1;
  o.w->PresentCalcArea(0, 1);
  const auto& p = o.panel();
  EXPECT_EQ(p.GBValdPrognos, "Aktuell yta");
  EXPECT_EQ(o.w->keyFigures.RBUttagTag, 0);
  EXPECT_EQ(o.w->keyFigures.RBKvarTag, 1);
  const auto& t = p.prognosArr;
  EXPECT_EQ(t[0][0], "Andragallring/2011");
  EXPECT_EQ(t[0][1], "Grundyta Uttag (m2/ha)");
  EXPECT_EQ(t[0][3], "Volym Uttag (m3fub/ha)");
  EXPECT_EQ(t[0][7], "Medelstam Uttag (m3fub)");
  EXPECT_EQ(t[1][0], "Totalt");
  EXPECT_EQ(t[2][0], "Tall");
  // All species, pine, spruce: basal area, volume and stems per hectare, mean stem, DGV, HGV.
  struct Row {
    std::size_t col;
    const char *gy, *vol, *st, *mstam, *dgv, *hgv;
  } rows[] = {{1, "4", "30", "200", "0.15", "201", "16.6"},
              {2, "3", "22.5", "150", "0.15", "180", "16"},
              {3, "1", "7.5", "50", "0.15", "250", "18.5"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.col);
    EXPECT_EQ(t[r.col][1], r.gy);
    EXPECT_EQ(t[r.col][3], r.vol);
    EXPECT_EQ(t[r.col][5], r.st);
    EXPECT_EQ(t[r.col][7], r.mstam);
    EXPECT_EQ(t[r.col][9], r.dgv);
    EXPECT_EQ(t[r.col][11], r.hgv);
  }
  for (std::size_t col = 4; col < 7; ++col) EXPECT_EQ(t[col][1], "") << "species without stems stay blank";
  EXPECT_EQ(p.prognosAndelArr[2][1], "75");
  EXPECT_EQ(p.prognosAndelArr[3][5], "25");
  EXPECT_EQ(p.prognosAndelArr[1][1], "");  // no share in the all-species column
  EXPECT_EQ(p.LblPrognosText, "4 m2/ha");
  EXPECT_EQ(p.LblPrognosBeskr,
            "Areal: \t2 ha\r\nÖH: \t17.25 m\r\nDGV: \t201 mm\r\nHGV: \t16.6 m\r\n\r\n"
            "Tall-Gran-Björk-Cont-Övr:  \r\n75 - 25 - 0 - 0 - 0");
  // Without boom angles the strip-road label is blank.
  EXPECT_EQ(p.LblPrognosBeskr3, std::string(39, ' '));
  // The grid shows the same strings.
  EXPECT_EQ(o.w->keyFigures.SGNyckeltalTrsl[2][1], "3");
  o.w->controls.CBTrslAndel = true;
  o.w->CBHansynTabellClick();
  EXPECT_EQ(o.w->keyFigures.SGNyckeltalTrsl[2][1], "75");
  EXPECT_EQ(o.w->keyFigures.SGNyckeltalTrsl[2][7], "0.15");  // rows below 5 keep their values
  EXPECT_EQ(o.w->keyFigures.SGNyckeltalTrsl[1][1], "4");
}

TEST(KeyFigures, FigureInTheMapsUnit) {
  PanelObject o(1);
  auto& a = o.area(0);
  a.area = 2;
  a.OH = 18.456;
  PanelObject::removal(a, 1, 9, {301, 6, 45.04, 16, 180, 52});
  struct Case {
    bool TChildControls::*unit;
    const char* text;
  } cases[] = {{&TChildControls::rbSt, "301 st"},          {&TChildControls::rbStHa, "150 st/ha"},
               {&TChildControls::rbVol, "45 m3fub"},       {&TChildControls::rbVolHa, "22.5 m3fub/ha"},
               {&TChildControls::rbM2Ha, "3 m2/ha"},       {&TChildControls::rbOH, "18.46 m"},
               {&TChildControls::RbSistaKap, "---"}};
  for (const Case& c : cases) {
    o.w->controls.rbSt = o.w->controls.rbStHa = o.w->controls.rbVol = o.w->controls.rbVolHa = false;
    o.w->controls.rbM2Ha = o.w->controls.rbOH = o.w->controls.RbSistaKap = false;
    o.w->controls.*c.unit = true;
    o.w->PresentCalcArea(0, 0);
    EXPECT_EQ(o.panel().LblPrognosText, c.text);
  }
  // The chart's axis takes the table label of the plotted quantity, without "/ha" for totals.
  EXPECT_EQ(o.panel().dbhAxisTitle, "Grundyta Uttag (m2/ha)");
  o.w->controls.RbSistaKap = false;
  o.w->controls.rbVol = true;
  o.w->PresentCalcArea(0, 0);
  EXPECT_EQ(o.panel().dbhAxisTitle, "Volym Uttag (m3fub)");
}

TEST(KeyFigures, RemainingStandOfOneAreaWithStemsByFunction) {
  // 10 m2/ha of pine with DGV 200 mm on 1 ha: 10 / (pi / 40000 x (20 x 0.928)^2) = 369.6 stems by function.
  PanelObject o(1);
  auto& a = o.area(0);
  PanelObject::removal(a, 1, 9, {300, 5, 40, 16, 150, 45});
  PanelObject::remaining(a, 1, {500, 10, 80, 17.5, 200, 90});
  a.TGLKvar = "100 - 0 - 0 - 0 - 0";
  a.resultMessage = "Gallringsstyrka: 33%\r\nGallringskvot: 0.8";
  a.serGmallColour = 0x00FF80;  // R 128, G 255, B 0
  a.uttProcArr.assign(31, 0.0);
  a.uttProcArr[9] = 0.25;
  o.showRemaining();
  o.w->controls.CBStamantalFunktion = true;
  o.w->PresentCalcArea(0, 0);
  const auto& p = o.panel();
  EXPECT_EQ(p.prognosArr[0][1], "Grundyta Kvar (m2/ha)");
  EXPECT_EQ(p.prognosArr[2][1], "10");
  EXPECT_EQ(p.prognosArr[2][5], "500");
  EXPECT_EQ(p.prognosArr[2][9], "200");
  EXPECT_NEAR(p.F[1], 369.6, 0.05);
  EXPECT_EQ(p.stamantalFunktionArr[2][0], "370");
  EXPECT_EQ(p.stamantalFunktionArr[1][0], "370");
  EXPECT_EQ(p.stamantalFunktionArr[2][1], "0.216");  // 80 m3 / 369.6 stems
  EXPECT_EQ(p.stamantalFunktionArr[0][0], "Antal Kvar funktion (st/ha)");
  EXPECT_EQ(p.prognosAndelArr[2][6], "100");
  EXPECT_EQ(o.w->keyFigures.SGNyckeltalTrsl[2][6], "370");
  EXPECT_EQ(o.w->keyFigures.SGNyckeltalTrsl[0][6], "Antal Kvar funktion (st/ha)");
  EXPECT_EQ(p.LblPrognosBeskr2, a.resultMessage);
  EXPECT_EQ(p.LblPrognosText, "10 m2/ha");
  EXPECT_EQ(p.LblPrognosTextColour, (RGB{128, 255, 0}));
  EXPECT_TRUE(p.LblPrognosBeskr.ends_with("\r\n100 - 0 - 0 - 0 - 0"));
  // Remaining basal area of class 9: 5 x (1 - 0.25) / 0.25 = 15 m2 on 1 ha; the removal shares in percent.
  EXPECT_DOUBLE_EQ(p.dbhValues[1][9], 15);
  ASSERT_EQ(p.dbhRemovalShares.size(), 31u);
  EXPECT_DOUBLE_EQ(p.dbhRemovalShares[9], 25);
  const TSeries* pine = o.w->series.find(dbhLayer(1));
  ASSERT_NE(pine, nullptr);
  EXPECT_EQ(pine->view, dbhChartView);
  ASSERT_EQ(pine->items.size(), 21u);
  EXPECT_DOUBLE_EQ(pine->items[9].x, 19);
  EXPECT_DOUBLE_EQ(pine->items[9].y, 15);
  const TSeries* shares = o.w->series.find(dbhRemovalShareSeries);
  ASSERT_NE(shares, nullptr);
  EXPECT_DOUBLE_EQ(shares->items[9].x, 18);
  // The removal view of the same area plots the removal itself and leaves rows 6 and 8 alone.
  o.w->controls.RBUttag = true;
  o.w->controls.RBKvar = false;
  o.w->PresentCalcArea(0, 0);
  EXPECT_DOUBLE_EQ(o.panel().dbhValues[1][9], 5);
  EXPECT_EQ(o.w->keyFigures.SGNyckeltalTrsl[2][6], "");
}

TEST(KeyFigures, FailedPrognosisShowsItsMessageAndNoValues) {
  PanelObject o(1);
  auto& a = o.area(0);
  PanelObject::removal(a, 1, 9, {300, 5, 40, 16, 150, 45});
  a.resultMessage = "För litet underlag för prognos.";
  a.gStyrka = 0;
  o.showRemaining();
  o.w->PresentCalcArea(0, 0);
  const auto& p = o.panel();
  EXPECT_EQ(p.LblPrognosBeskr2, "För litet underlag för prognos.");
  EXPECT_EQ(p.E[0], -1);
  EXPECT_EQ(p.B, 0);  // no remaining stand: no basal area before either
  EXPECT_EQ(p.LblPrognosText, "---");
  for (std::size_t col = 1; col < 7; ++col)
    for (std::size_t row = 1; row < 12; ++row) EXPECT_EQ(p.prognosArr[col][row], "") << col << "," << row;
  // no mean diameter or height either: the lines stay blank, never "-1 mm"
  EXPECT_NE(p.LblPrognosBeskr.find("DGV: \t\r\n"), std::string::npos) << p.LblPrognosBeskr;
  EXPECT_NE(p.LblPrognosBeskr.find("HGV: \t\r\n"), std::string::npos) << p.LblPrognosBeskr;
  EXPECT_EQ(p.LblPrognosBeskr.find("-1"), std::string::npos) << p.LblPrognosBeskr;
}

TEST(KeyFigures, SeveralAreasWeighedTogether) {
  PanelObject o(3);
  // Area 0: 1 ha, 5 m2 removed, 20 m2 remaining; area 1: 2 ha, 10 m2 removed, 30 m2 remaining.
  o.area(1).area = 2;
  PanelObject::removal(o.area(0), 1, 9, {100, 5, 40, 16, 150, 45});
  PanelObject::removal(o.area(1), 2, 10, {200, 10, 80, 18, 170, 90});
  PanelObject::remaining(o.area(0), 1, {400, 20, 160, 16, 180, 180}, 0.8);
  PanelObject::remaining(o.area(1), 2, {600, 30, 240, 20, 220, 270}, 0.9);
  // Area 2's prognosis failed: left out of the remaining stand.
  PanelObject::removal(o.area(2), 3, 8, {100, 3, 20, 14, 140, 25});
  for (int j = 0; j < 10; ++j) {
    o.w->areaGrid.at(0, j).OH = 15.4;  // rounds to 15
    o.w->areaGrid.at(1, j).OH = j < 5 ? 18.6 : 19.2;  // 19
    o.w->areaGrid.at(2, j).OH = 30;
  }
  o.showRemaining();
  o.w->valdaYtorArr = {{0, 0}, {0, 1}, {0, 2}};
  o.w->PresentCalcArea(0, 0);
  const auto& p = o.panel();
  EXPECT_EQ(p.GBValdPrognos, "Valda ytor");
  ASSERT_EQ(p.included.size(), 2u);
  EXPECT_DOUBLE_EQ(p.A, 3);
  EXPECT_DOUBLE_EQ(p.E[0], 16.7);  // 50 m2 on 3 ha
  EXPECT_DOUBLE_EQ(p.dominantHeight, 17);
  EXPECT_NEAR(p.quotient, 0.86, 1e-12);  // (0.8 x 20 + 0.9 x 30) / 50
  EXPECT_DOUBLE_EQ(p.B, 15.0 / 3 + 16.7);
  EXPECT_EQ(p.grade, 23);  // 5 / 21.7
  EXPECT_EQ(p.LblPrognosBeskr2, "Gallringsstyrka: 23%\r\nGallringskvot: 0.86");
  EXPECT_EQ(p.prognosArr[1][11], "18.4");  // HGV weighed by basal area: (16 x 20 + 20 x 30) / 50
  EXPECT_EQ(p.prognosArr[1][5], "333");    // 1000 stems on 3 ha
  EXPECT_TRUE(p.LblPrognosBeskr.ends_with("\r\n40 - 60 - 0 - 0 - 0"));  // volume shares
  EXPECT_EQ(p.LblEdAlder, "");
  // The squares of the included areas are marked on the map.
  const TSeries* chosen = o.w->series.find(Layer::SerValdaYtor);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->items.size(), 20u);
  EXPECT_DOUBLE_EQ(chosen->items[0].x2, 10);
  // The removal view sums the removal of all three picked areas over their 4 ha.
  o.w->controls.RBUttag = true;
  o.w->controls.RBKvar = false;
  o.w->PresentCalcArea(0, 0);
  EXPECT_EQ(o.panel().included.size(), 3u);
  EXPECT_DOUBLE_EQ(o.panel().A, 4);
  EXPECT_DOUBLE_EQ(o.panel().E[0], 18.0 / 4);
  EXPECT_EQ(o.panel().prognosArr[1][9], "159");  // (150 x 5 + 170 x 10 + 140 x 3) / 18, rounded
}

TEST(KeyFigures, AllAreasSeparatePrognosisOrWeighed) {
  PanelObject o(2);
  PanelObject::removal(o.area(0), 1, 9, {100, 5, 40, 16, 150, 45});
  PanelObject::removal(o.area(1), 1, 9, {100, 5, 40, 16, 150, 45});
  PanelObject::remaining(o.area(0), 1, {400, 20, 160, 16, 180, 180});
  PanelObject::remaining(o.area(1), 1, {400, 30, 160, 16, 180, 180});
  auto& s = o.summary();
  s.area = 2;
  PanelObject::removal(s, 1, 9, {200, 10, 80, 16, 150, 90});
  PanelObject::remaining(s, 1, {800, 44, 320, 16, 180, 360});
  s.resultMessage = "separat";
  o.showRemaining();
  o.w->BtnTotPrognosClick();
  EXPECT_EQ(o.panel().GBValdPrognos, "Beräkningsytor totalt");
  EXPECT_EQ(o.w->keyFigures.RBUttagTag, 1);
  EXPECT_DOUBLE_EQ(o.panel().E[0], 25);
  o.w->controls.RBVagSamman = false;
  o.w->controls.RBSepPrognos = true;
  o.w->RefreshKeyFigures();
  EXPECT_DOUBLE_EQ(o.panel().E[0], 22);
  EXPECT_EQ(o.panel().LblPrognosBeskr2, "separat");
  // A new division with one more cluster: all areas are still shown, from the new summary.
  o.w->clusters.insert(o.w->clusters.begin(), TypeDefs::TCluster{});
  o.w->RefreshKeyFigures();
  EXPECT_EQ(o.w->keyFigures.RBUttagTag, 2);
  EXPECT_EQ(o.panel().LblPrognosBeskr2, "separat");
  // A shown area merged away by a new division gives way to all areas.
  o.w->SerPrognosClick("1.0001", false);
  EXPECT_EQ(o.w->keyFigures.RBUttagTag, 1);
  o.w->clusters[1].subClusters[1].area = 0;
  o.w->RefreshKeyFigures();
  EXPECT_EQ(o.panel().GBValdPrognos, "Beräkningsytor totalt");
}

TEST(KeyFigures, StripRoadIndicatorColours) {
  struct Case {
    double inRoad;  // removed basal area inside the strip-road window, of 10 m2
    int tathetSt;
    double remaining, before;  // basal area, m2
    RGB colour;
    const char* text;
  } cases[] = {
      {6.6, 130, 20, 30, {255, 0, 0}, "Uttag stickväg 66%\nStyrka mellanzon 15%"},          // share above 0.65
      {6.6, 125, 20, 30, {255, 255, 255}, "Uttag stickväg 66%\nStyrka mellanzon 15%"},      // density too low
      {3.0, 200, 20, 30, {255, 255, 255}, "Uttag stickväg 30%\nStyrka mellanzon 26%"},      // neither extreme
      {3.0, 200, 24, 30, {255, 255, 0}, "Uttag stickväg 30%\nStyrka mellanzon 11%"},        // weak between the roads
      {3.0, 200, 10, 30, {255, 0, 0}, "Uttag stickväg 30%\nStyrka mellanzon 63%"},          // strong between the roads
      {1.0, 200, 10, 30, {255, 255, 255}, "Uttag stickväg 10%\nStyrka mellanzon 66%"},      // little taken in the road
  };
  for (const Case& c : cases) {
    PanelObject o(1);
    o.w->kranvinkel = true;
    auto& a = o.area(0);
    PanelObject::removal(a, 1, 9, {300, 10, 40, 16, 150, 45});
    a.gyKranArr[1] = c.inRoad;
    a.tathetSt = c.tathetSt;
    a.trslKvarArr[0][1] = c.remaining;
    a.trslForeArr[0][1] = c.before;
    o.w->PresentCalcArea(0, 0);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(o.panel().LblPrognosBeskr3, c.text);
    EXPECT_EQ(o.panel().LblPrognosBeskr3Colour, c.colour);
    // All calculation areas together have no indicators.
    o.w->BtnTotPrognosClick();
    EXPECT_EQ(o.panel().LblPrognosBeskr3, std::string(39, ' '));
  }
}

TEST(KeyFigures, PickingOnTheMap) {
  PanelObject o(3);
  for (int k = 0; k < 3; ++k) PanelObject::removal(o.area(k), 1, 9, {100, 5.0 + k, 40, 16, 150, 45});
  o.w->SerPrognosClick("0.0001", false);
  EXPECT_EQ(o.panel().GBValdPrognos, "Vald yta");
  EXPECT_EQ(o.w->valdaYtorArr, (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_DOUBLE_EQ(o.panel().E[0], 6);
  o.w->SerPrognosClick("0", true);
  o.w->SerPrognosClick("0", true);  // already picked
  EXPECT_EQ(o.w->valdaYtorArr.size(), 2u);
  EXPECT_EQ(o.panel().GBValdPrognos, "Valda ytor");
  o.w->SerPrognosClick("0.0002", true);  // every area picked: all of them
  EXPECT_EQ(o.panel().GBValdPrognos, "Beräkningsytor totalt");
  EXPECT_TRUE(o.w->valdaYtorArr.empty());
  o.w->SerPrognosClick("0.0002", false);
  EXPECT_EQ(o.panel().GBValdPrognos, "Vald yta");
  EXPECT_EQ(o.w->keyFigures.RBKvarTag, 2);
  // Markers without a calculation area change nothing.
  for (const char* label : {"", "x", "7", "0.0009", "1"}) o.w->SerPrognosClick(label, false);
  EXPECT_EQ(o.w->valdaYtorArr, (std::vector<std::pair<int, int>>{{0, 2}}));
  // One calculation area alone: a click shows it, not the total.
  PanelObject one(1);
  one.w->SerPrognosClick("0", true);
  EXPECT_EQ(one.panel().GBValdPrognos, "Vald yta");
}

TEST(KeyFigures, RetentionTable) {
  PanelObject o(1);
  o.w->totAreal = 2.5;
  o.w->stemRead.hansynStArr[0] = {3, 0, 5, 0, 0, 9, 9, 1};  // high stumps, retention trees, crossings (+ map-only kinds)
  o.w->stemRead.hansynStArr[2] = {2, 0, 4, 0, 0, 0, 0, 0};
  o.w->controls.CBStamantalFunktion = true;
  o.w->controls.CBHansynTabell = true;
  o.w->PresentCalcArea(0, 0);
  const auto& g = o.w->keyFigures.SGNyckeltalTrsl;
  EXPECT_EQ(g[0][1], "Antal högstubbar (st/ha)");
  EXPECT_EQ(g[0][11], "Antal överfarter (st/ha)");
  EXPECT_EQ(g[1][0], "Totalt");
  EXPECT_EQ(g[1][1], "1.2");  // 3 / 2.5
  EXPECT_EQ(g[1][5], "2");
  EXPECT_EQ(g[1][11], "0.4");
  EXPECT_EQ(g[3][1], "0.8");
  EXPECT_EQ(g[3][5], "");  // species columns count high stumps only
  EXPECT_FALSE(o.w->controls.CBStamantalFunktion);
  EXPECT_FALSE(o.w->keyFigures.CBStamantalFunktionEnabled);
  EXPECT_TRUE(o.w->keyFigures.CBHansynTabellHaVisible);
  EXPECT_FALSE(o.w->keyFigures.CBTrslAndelVisible);
  o.w->controls.CBHansynTabellHa = false;
  o.w->CBHansynTabellClick();
  EXPECT_EQ(g[0][1], "Antal högstubbar (st)");
  EXPECT_EQ(g[1][5], "5");
  o.w->controls.CBHansynTabell = false;
  o.w->CBHansynTabellClick();
  EXPECT_EQ(g[0][1], "Grundyta Uttag (m2/ha)");
  EXPECT_TRUE(o.w->keyFigures.CBStamantalFunktionEnabled);
  EXPECT_FALSE(o.w->keyFigures.LblLegendHansynVisible);
}

TEST(KeyFigures, EnglishTexts) {
  LanguageScope english(langEnglish);
  PanelObject o(1);
  auto& a = o.area(0);
  PanelObject::removal(a, 1, 9, {300, 5, 40, 16, 150, 45});
  a.gModell = "/2011";
  struct Case {
    std::string form;
    std::string corner;
  } cases[] = {{"Förstagallring", "1st thinning/2011"}, {"Gallring utan namn", "/2011"}};
  for (const Case& c : cases) {
    o.inst.loggingFormArr.assign(1, {c.form, "", "", "True"});
    o.w->PresentCalcArea(0, 0);
    EXPECT_EQ(o.w->keyFigures.SGNyckeltalTrsl[0][0], c.corner);
    EXPECT_EQ(o.panel().prognosArr[0][0], c.form + "/2011");
  }
  const auto& p = o.panel();
  EXPECT_EQ(p.GBValdPrognos, "Selected calc. area");
  EXPECT_EQ(p.prognosArr[0][5], "Stems Extraction (stms/ha)");
  EXPECT_EQ(p.prognosArr[2][0], "Pine");
  EXPECT_EQ(p.hansynArr[2][0], "Tall");  // the retention table keeps the Swedish names
  EXPECT_TRUE(p.LblPrognosBeskr.starts_with("Area: \t1 ha\r\nDomH: "));
}

}  // namespace
}  // namespace quorvik
