// Stand density along strip roads: the classification of the stems by boom
// angle or fuel flag, the trimmed mean's range, and over a workspace the
// edits' rules, the access code of the advanced settings, the display before
// a replay and the fuel choice's click. The stage itself is tested through
// its inputs record in analysis/striproads/test_striproaddensity.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/striproads/tathet.h"
#include "common/numtext.h"
#include "core/workspace_fixture.h"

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
    w->areaGrid.setSquareSize(13);
    w->areaGrid.setOrigin(E0, N0);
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
