// The density along strip roads called through its inputs record, on
// hand-made networks: the stretches walked from every stop, the stems
// counted by boom angle and maker, the trimmed mean of a calculation area,
// the species mixes, the layers and the message without calculation areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/striproads/tathet.h"
#include "common/numtext.h"
#include "core/language_scope.h"
#include "density_fixture.h"

namespace quorvik {
namespace {

using testing::DensityObject;
constexpr int N0 = DensityObject::N0, E0 = DensityObject::E0;

class StripRoadDensity : public ::testing::Test {
 protected:
  std::unique_ptr<DensityObject> w = std::make_unique<DensityObject>();

  void areas(int count) { w->areas(count); }
  int group(int east, int north = 6) { return w->group(east, north); }
  void link(int a, int b, double length) { w->link(a, b, length); }
  void stem(int g, int dbh, int craneAngle = 0, int species = 1, int bioAdapt = 0) {
    w->stem(g, dbh, craneAngle, species, bioAdapt);
  }
  const TypeDefs::TStemGroup& g(int k) const { return w->stripRoads.stemGroupArr.at(static_cast<size_t>(k)); }
  TypeDefs::TSubCluster& area(int k) { return w->clusters[0].subClusters.at(static_cast<size_t>(k)); }
  const TSeries& layer(Layer name) { return w->series[name]; }
};

// A-B-C with two links of 30 m: A reaches B in its first wave (30 m) and C in
// its second (60 m); B reaches A and C in one wave. A stop's own trees are not
// part of its stretch; 0.3 m2 over 60 m is 2.5 m2 per 500 m.
TEST_F(StripRoadDensity, ThreeGroupNetworkStretches) {
  areas(1);
  const int A = group(2), B = group(20), C = group(40);
  link(A, B, 30), link(B, C, 30);
  stem(A, 400);
  stem(C, 618);  // 0.29996 m2
  w->run();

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
TEST_F(StripRoadDensity, StretchesThatYieldNoDensity) {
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
    w = std::make_unique<DensityObject>();
    areas(1);
    const int A = group(2), B = group(20), C = group(40);
    group(45);  // a stop without links
    const int X = group(30), Y = group(50, 30);
    w->stripRoads.stemGroupArr[static_cast<size_t>(X)].extraPoint = true;
    link(X, Y, 60);
    link(A, B, c.first), link(B, C, c.second);
    stem(B, 300);
    w->controls.LblEdDelstracka = c.delstracka;
    w->run();
    EXPECT_EQ(area(0).antGrupper, c.densities);
    EXPECT_EQ(layer(Layer::SerTathetGy).items.size(), static_cast<size_t>(c.densities));
    for (const auto& item : layer(Layer::SerTathetGy).items) EXPECT_TRUE(std::isfinite(parseDouble(item.label).value()));
  }
}

// The walk follows only recorded lengths, and each group only once even
// where the network closes a loop.
TEST_F(StripRoadDensity, WalkVisitsEveryGroupOnceAroundALoop) {
  areas(1);
  const int A = group(2), B = group(12), C = group(22), D = group(32);
  link(A, B, 10), link(B, C, 10), link(C, D, 10), link(D, A, 10);
  link(A, C, 0);  // a direct link beside a chain of intermediate points
  w->run();
  EXPECT_EQ(g(A).tathetGroupArr, (std::vector<int>{A, B, D, C}));
  EXPECT_EQ(g(A).sumLength, 30);  // three waves' worth: not 50, the road is exhausted
  EXPECT_EQ(area(0).antGrupper, 0);
}

// The maker's window decides, per species, and the labels
// explain it.
TEST_F(StripRoadDensity, GroupSumsAndLabelsFollowTheMakersWindow) {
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
    w = std::make_unique<DensityObject>();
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
    w->run();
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

// Four stretches in one area (two linked pairs, each stop seeing the other's
// trees): the trimmed mean over the sorted values, the species mixes and the
// area's bubble; a stretch outside every described square stays silver.
TEST_F(StripRoadDensity, CalculationAreaSummary) {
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
  w->run();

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
    w->run();
    EXPECT_EQ(layer(Layer::SerTathetGyTGLBerYta).items.at(0).label.substr(0, 4), "BA: ");
  }

  // Stretches outside a described square are drawn silver and not counted.
  ASSERT_EQ(layer(Layer::SerTathetGy).items.size(), 6u);
  EXPECT_EQ(layer(Layer::SerTathetGy).items[4].colour, (RGB{192, 192, 192}));
  EXPECT_EQ(layer(Layer::SerTathetGy).items[0].colour, calcAreaColour(1));

  // A rerun without stretches in area 1 keeps its density measure and mixes.
  w->stripRoads.stemGroupArr.clear();
  w->run();
  EXPECT_EQ(a.antGrupper, 0);
  EXPECT_EQ(a.tathetGy, 0);
  EXPECT_DOUBLE_EQ(a.kv30, expected);
  EXPECT_EQ(a.TGLSvMSv[1], "0-0-100-0-0");
}

// Stems outside a described cluster are not classified.
TEST_F(StripRoadDensity, StemsOfUndescribedClustersDoNotCount) {
  areas(1);
  const int A = group(2), B = group(40);
  link(A, B, 60);
  stem(A, 300);
  stem(A, 300);
  w->stems.back().cluster = -1;
  w->run();
  EXPECT_EQ(g(A).StN, 1);
  w->clusters[0].uttBeskr = false;
  w->run();
  EXPECT_EQ(g(A).StN, 0);
  EXPECT_EQ(area(0).antGrupper, 0);  // the squares' cluster is not described either
}

TEST_F(StripRoadDensity, NoCalculationAreaShowsTheMessageAndLeavesTheLayersEmpty) {
  const int A = group(2), B = group(40);
  link(A, B, 60);
  stem(A, 300);
  w->series[Layer::SerTathetGy].items.push_back({});
  for (bool withSummary : {false, true}) {
    w->clusters.clear();
    if (withSummary) w->clusters.emplace_back().subClusters.resize(1);
    w->messages.clear();
    w->run();
    ASSERT_EQ(w->messages.size(), 1u);
    EXPECT_EQ(w->messages[0],
              "Det finns inga beräkningsytor för objektet. Täthetsmått kan endast beräknas för beräkningsytor.");
    EXPECT_TRUE(layer(Layer::SerTathetGy).items.empty());
    EXPECT_EQ(g(A).StN, 0);
  }
}

// The density is given per the edit's metres of road: A's stretch of 60 m
// holds C's 0.3 m2 and one stem, whatever length the figure is given for.
TEST_F(StripRoadDensity, FiguresPerTheChosenLengthOfRoad) {
  struct Case {
    const char* metres;
    double basalArea;  // m2 per that many metres, from A
    int stems;         // stems per that many metres, from B (two stems on 60 m)
  };
  const double bC = tathet::basalArea(618);
  const Case cases[] = {
      {"500", 500 * bC / 60, 17},  // 16.67
      {"100", 100 * bC / 60, 3},   // 3.33
      {"60", bC, 2},
      {"", 500 * bC / 60, 17},     // no value: the default 500 m
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metres);
    w = std::make_unique<DensityObject>();
    areas(1);
    const int A = group(2), B = group(20), C = group(40);
    link(A, B, 30), link(B, C, 30);
    stem(A, 400);
    stem(C, 618);
    w->controls.LblEdTathetMeter = c.metres;
    w->run();
    EXPECT_DOUBLE_EQ(g(A).tathetGy, c.basalArea);
    EXPECT_EQ(g(B).tathetSt, c.stems);
    EXPECT_EQ(g(A).sumLength, 60);
  }
}

}  // namespace
}  // namespace quorvik
