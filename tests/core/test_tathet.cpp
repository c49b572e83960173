// Stand density along strip roads on hand-made networks: the classification
// of the stems by boom angle or fuel flag, the stretches walked from every
// stop, the trimmed mean of a calculation area, the species mixes, the
// layers, the edits' rules and the access code of the advanced settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/striproads/tathet.h"
#include "common/numtext.h"
#include "workspace_fixture.h"

namespace quorvik {
namespace {

constexpr int N0 = 6400000, E0 = 500000;  // a corner of the stand

// A workspace with one described cluster of `areas` calculation areas laid
// out side by side along the easting (area k covers squares k*4 .. k*4+3 of a
// grid of 13 m squares, 4 squares along the northing), the summary cluster
// after it, and stem groups placed by hand.
class Density : public ::testing::Test {
 protected:
  testing::WorkspaceFixture fx;
  std::unique_ptr<TChildForm> w = fx.workspace();

  void areas(int count) {
    w->gridSize = 13;
    w->areaMinY = E0, w->areaMinX = N0;
    w->areaGrid.assign(count * 4, 4);
    TypeDefs::TCluster c;
    c.uttBeskr = true;
    c.subClusters.resize(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
      auto& a = c.subClusters[static_cast<size_t>(k)];
      a.area = 0.27;
      a.xMid = k * 4 + 1, a.ymid = 1;
      for (int i = k * 4; i < k * 4 + 4; ++i)
        for (int j = 0; j < 4; ++j) {
          auto& sq = w->areaGrid.at(i, j);
          sq.area = 1, sq.clusterIndex = 0, sq.subClusterIndex = k;
        }
    }
    w->clusters = {c, TypeDefs::TCluster{}};
    w->clusters.back().subClusters.resize(1);
  }
  // A stop at (east, north) metres from the corner; returns its index.
  int group(int east, int north = 6) {
    TypeDefs::TStemGroup g;
    g.X = E0 + east, g.Y = N0 + north;
    w->stripRoads.stemGroupArr.push_back(g);
    return static_cast<int>(w->stripRoads.stemGroupArr.size()) - 1;
  }
  void link(int a, int b, double length) {
    w->stripRoads.stemGroupArr[static_cast<size_t>(a)].connGroups.emplace_back(b, length);
    w->stripRoads.stemGroupArr[static_cast<size_t>(b)].connGroups.emplace_back(a, length);
  }
  // A stem of group g felled at `craneAngle`.
  void stem(int g, int dbh, int craneAngle = 0, int species = 1, int bioAdapt = 0) {
    TypeDefs::TStem s;
    const auto& grp = w->stripRoads.stemGroupArr[static_cast<size_t>(g)];
    s.stemCoord.RT90X = grp.Y, s.stemCoord.RT90Y = grp.X;
    s.stemCoord.craneAngle = craneAngle;
    s.dbh = dbh, s.trslFS = static_cast<std::uint8_t>(species), s.bioAdapt = bioAdapt;
    s.stemGr = g, s.cluster = 0;
    w->stems.push_back(s);
  }
  const TypeDefs::TStemGroup& g(int k) const { return w->stripRoads.stemGroupArr.at(static_cast<size_t>(k)); }
  TypeDefs::TSubCluster& area(int k) { return w->clusters[0].subClusters.at(static_cast<size_t>(k)); }
  const TSeries& layer(Layer name) { return w->series[name]; }
};

// A-B-C with two links of 30 m: A reaches B in its first wave (30 m) and C in
// its second (60 m); B reaches A and C in one wave. A stop's own trees are not
// part of its stretch; 0.3 m2 over 60 m is 2.5 m2 per 500 m.
TEST_F(Density, ThreeGroupNetworkStretches) {
  areas(1);
  const int A = group(2), B = group(20), C = group(40);
  link(A, B, 30), link(B, C, 30);
  stem(A, 400);
  stem(C, 618);  // 0.29996 m2
  w->BeraknaTathet();

  EXPECT_EQ(g(A).tathetGroupArr, (std::vector<int>{A, B, C}));
  EXPECT_EQ(g(B).tathetGroupArr, (std::vector<int>{B, A, C}));
  EXPECT_EQ(g(C).tathetGroupArr, (std::vector<int>{C, B, A}));
  for (int k : {A, B, C}) EXPECT_EQ(g(k).sumLength, 60) << k;
  const double bA = tathet::basalArea(400), bC = tathet::basalArea(618);
  EXPECT_NEAR(bC, 0.3, 1e-3);
  EXPECT_NEAR(g(A).tathetGy, 2.5, 0.01);
  EXPECT_DOUBLE_EQ(g(A).tathetGy, 500 * bC / 60);
  EXPECT_DOUBLE_EQ(g(B).tathetGy, 500 * (bA + bC) / 60);
  EXPECT_DOUBLE_EQ(g(C).tathetGy, 500 * bA / 60);
  EXPECT_EQ(g(A).tathetSt, 8);   // 1 stem x 500 / 60 = 8.33
  EXPECT_EQ(g(B).tathetSt, 17);  // 16.67
  EXPECT_EQ(g(A).StN, 1);

  // Every stretch counts for the one calculation area; the arrows carry the rounded figures.
  EXPECT_EQ(area(0).antGrupper, 3);
  ASSERT_EQ(layer(Layer::SerTathetGy).items.size(), 3u);
  const TSeriesItem& arrow = layer(Layer::SerTathetGy).items[1];
  EXPECT_EQ(arrow.x, E0 + 20);
  EXPECT_EQ(arrow.y, N0 + 6);
  EXPECT_EQ(arrow.x2, E0 + 22);
  EXPECT_EQ(arrow.y2, N0 + 8);
  EXPECT_EQ(arrow.label, "4");  // 3.55
  EXPECT_EQ(arrow.colour, calcAreaColour(0));
  EXPECT_EQ(layer(Layer::SerTathetSt).items[1].label, "17");
}

// A road shorter than the stretch gives no density; nor do links without a
// recorded length, extra points or stops without links. A stretch of 0 m
// asks for nothing, yet a stop that reaches no length still has no density.
// (The stop Y beyond the extra point X always has one.)
TEST_F(Density, StretchesThatYieldNoDensity) {
  struct Case {
    const char* name;
    double first, second;  // lengths of A-B and B-C
    const char* delstracka;
    int densities;
  };
  for (const Case& c : {Case{"road of 40 m", 20, 20, "50", 1}, Case{"road of 50 m", 25, 25, "50", 4},
                        Case{"no recorded lengths", 0, 0, "50", 1}, Case{"stretch of 0 m", 0, 0, "0", 1},
                        Case{"stretch of 0 m on a road", 10, 0, "0", 3}}) {
    SCOPED_TRACE(c.name);
    w = fx.workspace();
    areas(1);
    const int A = group(2), B = group(20), C = group(40);
    group(45);  // a stop without links
    const int X = group(30), Y = group(50, 30);
    w->stripRoads.stemGroupArr[static_cast<size_t>(X)].extraPoint = true;
    link(X, Y, 60);
    link(A, B, c.first), link(B, C, c.second);
    stem(B, 300);
    w->controls.LblEdDelstracka = c.delstracka;
    w->BeraknaTathet();
    EXPECT_EQ(area(0).antGrupper, c.densities);
    EXPECT_EQ(layer(Layer::SerTathetGy).items.size(), static_cast<size_t>(c.densities));
    for (const auto& item : layer(Layer::SerTathetGy).items) EXPECT_TRUE(std::isfinite(parseDouble(item.label).value()));
  }
}

// The walk follows only recorded lengths, and each group only once even
// where the network closes a loop.
TEST_F(Density, WalkVisitsEveryGroupOnceAroundALoop) {
  areas(1);
  const int A = group(2), B = group(12), C = group(22), D = group(32);
  link(A, B, 10), link(B, C, 10), link(C, D, 10), link(D, A, 10);
  link(A, C, 0);  // a direct link beside a chain of intermediate points
  w->BeraknaTathet();
  EXPECT_EQ(g(A).tathetGroupArr, (std::vector<int>{A, B, D, C}));
  EXPECT_EQ(g(A).sumLength, 30);  // three waves' worth: not 50, the road is exhausted
  EXPECT_EQ(area(0).antGrupper, 0);
}

// Strip road trees by boom angle and maker, or by fuel flag; trees between
// the roads beyond M; the band between G and M counts as neither.
TEST(DensityClassification, ByCraneAngleMakerAndFuelFlag) {
  struct Case {
    const char* maker;
    int G;
    int angle;
    bool fuel;
    int bioAdapt;
    bool road;
  };
  const Case cases[] = {
      {"Komatsu", 26, 24, false, 0, true},  {"Komatsu", 26, 25, false, 0, false},
      {"Komatsu", 26, -28, false, 0, true}, {"Komatsu", 26, -29, false, 0, false},
      {"Komatsu", 26, 332, false, 0, true}, {"Komatsu", 26, 331, false, 0, false},
      {"EcoLog", 26, 24, false, 0, true},   {"EcoLog", 26, -29, false, 0, false},
      {"Rottne", 32, 32, false, 0, true},   {"Rottne", 32, 33, false, 0, false},
      {"", 32, -32, false, 0, true},        {"", 32, 328, false, 0, true},
      {"", 32, -33, false, 0, false},       {"", 30, 180, false, 0, false},
      {"", 30, 90, true, 1, true},          {"", 30, 0, true, 0, false},
      {"Komatsu", 26, 0, true, 3, true},    {"Komatsu", 26, 0, true, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tathet::isStripRoadTree(c.angle, c.G, c.maker, c.fuel, c.bioAdapt), c.road)
        << c.maker << " G " << c.G << " at " << c.angle << (c.fuel ? " by fuel flag" : "");

  struct Between {
    int angle, M;
    bool between;
  };
  for (const Between& b : {Between{40, 50, false}, Between{50, 50, false}, Between{51, 50, true},
                           Between{-51, 50, true}, Between{309, 50, true}, Between{310, 50, false}})
    EXPECT_EQ(tathet::isBetweenRoadsTree(b.angle, b.M), b.between) << b.angle;
}

// In the workspace: the maker's window decides, per species, and the labels
// explain it.
TEST_F(Density, GroupSumsAndLabelsFollowTheMakersWindow) {
  struct Case {
    const char* maker;
    const char* G;
    int roadStems;
    const char* label46;
    const char* label47;
    const char* hint;
  };
  for (const Case& c :
       {Case{"Komatsu", "26", 2, "(Inom -28 och +24 grader.)", "Kranvinklar för stickväg:      -28 till +24 grader.",
             "Data fr Komatsu varför den använder gränsintervallet +24 till -28 grader."},
        Case{"Rottne", "32", 4, "(Inom -32 och +32 grader.)", "Kranvinklar för stickväg:      -32 till +32 grader.",
             ""}}) {
    SCOPED_TRACE(c.maker);
    w = fx.workspace();
    areas(1);
    w->Manufacturer = c.maker;
    w->controls.LblEdKranvSvTrsl = c.G;
    const int A = group(2), B = group(70);
    link(A, B, 60);
    stem(A, 200, 24, 1), stem(A, 200, 25, 2), stem(A, 200, -28, 3), stem(A, 200, -29, 2);
    stem(A, 300, 40, 1);   // neither (G < 40 <= M)
    stem(A, 400, 120, 5);  // between the roads
    stem(A, 400, 0, 1);
    w->stems.back().stemCoord.RT90X = 0;  // unpositioned: not counted
    w->BeraknaTathet();
    const double b2 = tathet::basalArea(200), b4 = tathet::basalArea(400);
    EXPECT_EQ(g(A).StN, c.roadStems);
    EXPECT_NEAR(g(A).trslSvMSv[0][0], c.roadStems * b2, 1e-12);
    EXPECT_NEAR(g(A).trslSvMSv[1][0], b4, 1e-12);
    EXPECT_NEAR(g(A).trslSvMSv[1][5], b4, 1e-12);
    EXPECT_EQ(w->Label46, c.label46);
    EXPECT_EQ(w->Label47, c.label47);
    EXPECT_EQ(w->density.Label44Hint, c.hint);
    EXPECT_EQ(w->density.LblEdKranvSvTrslHint, c.hint);
    EXPECT_EQ(w->Label47Width, 200);
  }
}

TEST(DensityTrim, IndicesOfTheTrimmedMean) {
  struct Case {
    int n, upper, lower, lo, hi;
  };
  for (const Case& c : {Case{4, 100, 0, 0, 3}, Case{4, 75, 0, 0, 3}, Case{4, 50, 0, 0, 2}, Case{4, 74, 26, 2, 3},
                        Case{1, 100, 0, 0, 0}, Case{1, 50, 50, 0, 0}, Case{10, 999, 0, 0, 9}, Case{10, 90, 10, 1, 9}}) {
    const tathet::TrimRange r = tathet::trimRange(c.n, c.upper, c.lower);
    EXPECT_EQ(r.lo, c.lo) << c.n << " " << c.upper << " " << c.lower;
    EXPECT_EQ(r.hi, c.hi) << c.n << " " << c.upper << " " << c.lower;
  }
}

// Four stretches in one area (two linked pairs, each stop seeing the other's
// trees): the trimmed mean over the sorted values, the species mixes and the
// area's bubble; a stretch outside every described square stays silver.
TEST_F(Density, CalculationAreaSummary) {
  areas(2);
  // Area 1 covers eastings 52..103 m.
  const int A = group(60), B = group(61), C = group(70), D = group(71);
  link(A, B, 60), link(C, D, 60);
  stem(A, 200, 0, 1), stem(A, 200, 90, 3);
  stem(B, 300, 0, 2);
  stem(C, 400, 0, 1), stem(C, 200, 0, 5);
  stem(D, 500, 0, 2);
  const int far = group(500), far2 = group(501);  // beyond the grid: clamped onto the edge square...
  link(far, far2, 60);
  w->areaGrid.at(7, 0).area = 0;  // ... which is not harvested
  w->controls.LblEdOvrePercentil = "50";
  w->BeraknaTathet();

  auto density = [](double b) { return 500 * b / 60; };
  const double b2 = tathet::basalArea(200), b3 = tathet::basalArea(300), b4 = tathet::basalArea(400),
               b5 = tathet::basalArea(500);
  std::vector<double> sorted = {density(b3), density(b2), density(b5), density(b4 + b2)};  // of A, B, C, D
  std::sort(sorted.begin(), sorted.end());
  TypeDefs::TSubCluster& a = area(1);
  ASSERT_EQ(a.antGrupper, 4);
  EXPECT_EQ(area(0).antGrupper, 0);
  // Upper 50 %: hi = 2, lo = 0, to 0.01.
  const double expected = std::round(100 * (sorted[0] + sorted[1] + sorted[2]) / 3) / 100;
  EXPECT_DOUBLE_EQ(a.tathetGy, expected);
  EXPECT_DOUBLE_EQ(a.kv30, a.tathetGy);
  EXPECT_EQ(a.tathetSt, 8);  // 8, 8, 8, 17 stems per 500 m: mean of the lowest three
  // The stretches' groups' strip road trees and trees between the roads, by species.
  const double road = 2 * b2 + b3 + b4 + b5;
  EXPECT_NEAR(a.trslSvMSv[0][0], road, 1e-12);
  EXPECT_EQ(a.TGLSvMSv[0], std::to_string(std::lround(100 * (b2 + b4) / road)) + "-" +
                               std::to_string(std::lround(100 * (b3 + b5) / road)) + "-0-0-" +
                               std::to_string(std::lround(100 * b2 / road)));
  EXPECT_EQ(a.TGLSvMSv[1], "0-0-100-0-0");
  EXPECT_EQ(area(0).TGLSvMSv[0], "");

  const TSeries& bubbles = layer(Layer::SerTathetGyTGLBerYta);
  ASSERT_EQ(bubbles.items.size(), 1u);
  const TSeriesItem& b = bubbles.items[0];
  EXPECT_EQ(b.x, (5 + 0.5) * 13 + E0);
  EXPECT_EQ(b.y, (1 + 0.5) * 13 + N0);
  EXPECT_EQ(b.x2, 10);
  EXPECT_EQ(b.colour, calcAreaColour(1));
  EXPECT_EQ(b.label, "Gy: " + numText(a.tathetGy) + "\r\nSv: " + a.TGLSvMSv[0] + "\r\nMSv: 0-0-100-0-0");
  EXPECT_EQ(layer(Layer::SerTathetStTGLBerYta).items.at(0).label,
            "Gy: 8\r\nSv: " + a.TGLSvMSv[0] + "\r\nMSv: 0-0-100-0-0");
  {
    testing::LanguageScope english(langEnglish);
    w->BeraknaTathet();
    EXPECT_EQ(layer(Layer::SerTathetGyTGLBerYta).items.at(0).label.substr(0, 4), "BA: ");
  }

  // Stretches outside a described square are drawn silver and not counted.
  ASSERT_EQ(layer(Layer::SerTathetGy).items.size(), 6u);
  EXPECT_EQ(layer(Layer::SerTathetGy).items[4].colour, (RGB{192, 192, 192}));
  EXPECT_EQ(layer(Layer::SerTathetGy).items[0].colour, calcAreaColour(1));

  // A rerun without stretches in area 1 keeps its density measure and mixes.
  w->stripRoads.stemGroupArr.clear();
  w->BeraknaTathet();
  EXPECT_EQ(a.antGrupper, 0);
  EXPECT_EQ(a.tathetGy, 0);
  EXPECT_DOUBLE_EQ(a.kv30, expected);
  EXPECT_EQ(a.TGLSvMSv[1], "0-0-100-0-0");
}

// Stems outside a described cluster are not classified.
TEST_F(Density, StemsOfUndescribedClustersDoNotCount) {
  areas(1);
  const int A = group(2), B = group(40);
  link(A, B, 60);
  stem(A, 300);
  stem(A, 300);
  w->stems.back().cluster = -1;
  w->BeraknaTathet();
  EXPECT_EQ(g(A).StN, 1);
  w->clusters[0].uttBeskr = false;
  w->BeraknaTathet();
  EXPECT_EQ(g(A).StN, 0);
  EXPECT_EQ(area(0).antGrupper, 0);  // the squares' cluster is not described either
}

TEST_F(Density, NoCalculationAreaShowsTheMessageAndLeavesTheLayersEmpty) {
  const int A = group(2), B = group(40);
  link(A, B, 60);
  stem(A, 300);
  w->series[Layer::SerTathetGy].items.push_back({});
  for (bool withSummary : {false, true}) {
    w->clusters.clear();
    if (withSummary) w->clusters.emplace_back().subClusters.resize(1);
    w->messages.clear();
    w->BeraknaTathet();
    ASSERT_EQ(w->messages.size(), 1u);
    EXPECT_EQ(w->messages[0],
              "Det finns inga beräkningsytor för objektet. Täthetsmått kan endast beräknas för beräkningsytor.");
    EXPECT_TRUE(layer(Layer::SerTathetGy).items.empty());
    EXPECT_EQ(g(A).StN, 0);
  }
}

// Enter in the edits: empty or unusable text gets the default, the
// percentiles may not cross; each reruns the stage.
TEST_F(Density, EditsOnEnter) {
  struct Case {
    void (TChildForm::*handler)(const std::string&);
    std::string TChildControls::*edit;
    const char* upper;  // the upper percentile edit before
    const char* lower;  // the lower one
    const char* typed;
    const char* kept;
  };
  const Case cases[] = {
      {&TChildForm::LblEdDelstrackaKeyPress, &TChildControls::LblEdDelstracka, "100", "0", "80", "80"},
      {&TChildForm::LblEdDelstrackaKeyPress, &TChildControls::LblEdDelstracka, "100", "0", "", "50"},
      {&TChildForm::LblEdDelstrackaKeyPress, &TChildControls::LblEdDelstracka, "100", "0", "1000", "50"},
      {&TChildForm::LblEdTathetMeterKeyPress, &TChildControls::LblEdTathetMeter, "100", "0", "", "500"},
      {&TChildForm::LblEdTathetMeterKeyPress, &TChildControls::LblEdTathetMeter, "100", "0", "-5", "500"},
      {&TChildForm::LblEdKranvSvTrslKeyPress, &TChildControls::LblEdKranvSvTrsl, "100", "0", "", "30"},
      {&TChildForm::LblEdKranvSvTrslKeyPress, &TChildControls::LblEdKranvSvTrsl, "100", "0", "26", "26"},
      {&TChildForm::LblEdKranvMSvTrslKeyPress, &TChildControls::LblEdKranvMSvTrsl, "100", "0", "", "50"},
      {&TChildForm::LblEdKranvMSvTrslKeyPress, &TChildControls::LblEdKranvMSvTrsl, "100", "0", "4.5", "50"},
      {&TChildForm::LblEdNedrePercentilKeyPress, &TChildControls::LblEdNedrePercentil, "50", "0", "60", "0"},
      {&TChildForm::LblEdNedrePercentilKeyPress, &TChildControls::LblEdNedrePercentil, "50", "0", "50", "50"},
      {&TChildForm::LblEdNedrePercentilKeyPress, &TChildControls::LblEdNedrePercentil, "50", "10", "", "0"},
      {&TChildForm::LblEdOvrePercentilKeyPress, &TChildControls::LblEdOvrePercentil, "100", "30", "20", "100"},
      {&TChildForm::LblEdOvrePercentilKeyPress, &TChildControls::LblEdOvrePercentil, "100", "30", "30", "30"},
      {&TChildForm::LblEdOvrePercentilKeyPress, &TChildControls::LblEdOvrePercentil, "90", "30", "", "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " -> " + c.kept);
    w = fx.workspace();
    areas(1);
    w->controls.LblEdOvrePercentil = c.upper;
    w->controls.LblEdNedrePercentil = c.lower;
    (w.get()->*c.handler)(c.typed);
    EXPECT_EQ(w->controls.*c.edit, c.kept);
    EXPECT_EQ(w->series[Layer::SerTathetGy].view, "chartStickvagar");  // the stage ran
  }
}

// Values the edits cannot hold are refused when set by name; empty is allowed.
TEST(DensityControls, SettersTakeUpToThreeDigits) {
  TChildControls c;
  std::string message;
  EXPECT_TRUE(c.set("LblEdDelstracka", "120", message));
  EXPECT_EQ(c.LblEdDelstracka, "120");
  EXPECT_TRUE(c.set("LblEdTathetMeter", "", message));
  for (const char* bad : {"1000", "-1", "12.5", "x"}) EXPECT_FALSE(c.set("LblEdOvrePercentil", bad, message)) << bad;
  EXPECT_EQ(c.LblEdOvrePercentil, "100");
  EXPECT_TRUE(c.set("RBTathetSt", "true", message));
  EXPECT_FALSE(c.RBTathetGy);
  EXPECT_TRUE(c.set("CBBransleSv", "1", message));
  EXPECT_TRUE(c.CBBransleSv);
}

// The access code shows both advanced panels and, with them, the density
// layer of the chosen kind; any other text hides them.
TEST_F(Density, AccessCodeShowsThePanelsAndTheChosenLayers) {
  areas(1);
  const int A = group(2), B = group(40);
  link(A, B, 60);
  stem(A, 300);
  w->BeraknaTathet();
  auto active = [&](Layer name) { return w->series[name].active; };
  EXPECT_FALSE(active(Layer::SerTathetGy));
  EXPECT_FALSE(w->density.PnlTathetVisible);

  w->LblEdLasUppTathetKeyUp(std::string(tathet::advancedSettingsCode));
  EXPECT_EQ(tathet::advancedSettingsCode.size(), 4u);
  EXPECT_TRUE(w->density.PnlTathetVisible);
  EXPECT_TRUE(w->stripRoads.PnlSvInstVisible);
  EXPECT_TRUE(active(Layer::SerTathetGy) && active(Layer::SerTathetGyTGLBerYta));
  EXPECT_FALSE(active(Layer::SerTathetSt) || active(Layer::SerTathetStTGLBerYta));
  w->RBTathetStClick();
  EXPECT_FALSE(active(Layer::SerTathetGy) || active(Layer::SerTathetGyTGLBerYta));
  EXPECT_TRUE(active(Layer::SerTathetSt) && active(Layer::SerTathetStTGLBerYta));
  w->BeraknaTathet();
  EXPECT_TRUE(active(Layer::SerTathetSt));

  for (std::string other : {std::string(tathet::advancedSettingsCode) + "0", std::string("0000"), std::string()}) {
    w->LblEdLasUppTathetKeyUp(other);
    EXPECT_FALSE(w->density.PnlTathetVisible || w->stripRoads.PnlSvInstVisible) << other;
    EXPECT_FALSE(active(Layer::SerTathetSt));
  }
}

// Before a replay of the detection the density display goes off, only when
// there are density results.
TEST_F(Density, DisplayOffBeforeAReplay) {
  areas(1);
  w->LblEdLasUppTathetKeyUp(std::string(tathet::advancedSettingsCode));
  w->stripRoadDensityDisplayOff();
  EXPECT_TRUE(w->controls.RBTathetGy);  // nothing computed yet

  const int A = group(2), B = group(40);
  link(A, B, 60);
  w->BeraknaTathet();
  ASSERT_TRUE(w->densityResultsExist());
  w->stripRoadDensityDisplayOff();
  EXPECT_FALSE(w->controls.RBTathetGy || w->controls.RBTathetSt);
  EXPECT_FALSE(w->series[Layer::SerTathetGy].active || w->series[Layer::SerTathetGyTGLBerYta].active);
}

// The fuel choice replaces the boom-angle test; its click reruns the stage.
TEST_F(Density, FuelChoice) {
  areas(1);
  const int A = group(2), B = group(40);
  link(A, B, 60);
  stem(B, 300, 90, 1, 2);
  stem(B, 300, 0, 1, 0);
  w->BeraknaTathet();
  EXPECT_EQ(g(B).StN, 1);
  EXPECT_EQ(g(A).tathetSt, 8);
  w->controls.CBBransleSv = true;
  w->CBBransleSvClick();
  EXPECT_EQ(g(B).StN, 1);
  EXPECT_EQ(g(B).trslSvMSv[1][0], tathet::basalArea(300));  // 90 degrees is between the roads either way
  w->stems[0].bioAdapt = 0;
  w->BtnBerTathetClick();
  EXPECT_EQ(g(B).StN, 0);
}

}  // namespace
}  // namespace quorvik
