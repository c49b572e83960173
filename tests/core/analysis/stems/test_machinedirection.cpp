// Machine direction from the machine's movement, crane positions, the
// coordinate choice and the two views of the selected stem.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/bearing.h"
#include "analysis/stems/machinedirection.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

constexpr int N0 = 6500000, E0 = 500000;  // a place in SWEREF 99 TM

struct StemSpec {
  int n = 0, e = 0;  // machine position relative to (N0, E0)
  int craneAngle = 0, craneLength = 0, recorded = 0;
};

// Appends stems as one document's reading does and points newCoords at them.
void readDocument(TChildForm& w, const std::vector<StemSpec>& specs) {
  w.newCoords.clear();
  w.firstCoordsIndex = -1;
  for (const StemSpec& sp : specs) {
    TypeDefs::TStem s;
    s.stemKey = 1000 + static_cast<int>(w.stems.size());
    s.dbh = 250;
    s.stemCoord.RT90X = N0 + sp.n;
    s.stemCoord.RT90Y = E0 + sp.e;
    s.stemCoord.craneAngle = sp.craneAngle;
    s.stemCoord.craneLength = sp.craneLength;
    s.stemCoord.machineDirection = sp.recorded;
    const int index = static_cast<int>(w.stems.size());
    w.stems.push_back(s);
    w.newCoords.push_back(index);
    if (w.firstCoordsIndex < 0) w.firstCoordsIndex = index;
    w.minX = std::min(w.minX, s.stemCoord.RT90X), w.maxX = std::max(w.maxX, s.stemCoord.RT90X);
    w.minY = std::min(w.minY, s.stemCoord.RT90Y), w.maxY = std::max(w.maxY, s.stemCoord.RT90Y);
  }
}

int dir(const TChildForm& w, int i) { return w.stems[i].stemCoord.calcMachineDir; }

TEST(Bearing, WholeDegreesClockwiseFromNorth) {
  struct Case {
    double dN, dE;
    int expected;
  };
  const Case cases[] = {
      {1, 0, 0},   {0, 1, 90},  {-1, 0, 180}, {0, -1, 270}, {0, 0, 180},  {1, 1, 45},
      {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}, {17.5, -4, 347}, {100, 1, 1}, {-0.0, -1, 270},
  };
  for (const Case& c : cases) EXPECT_EQ(Bearing(c.dN, c.dE), c.expected) << c.dN << ", " << c.dE;
}

TEST(Offset, ReducesOneTurnAndGivesNothingForNegativeBearings) {
  struct Case {
    double L;
    int theta;
    double dN, dE;
  };
  const Case cases[] = {
      {10, 0, 10, 0},   {10, 90, 0, 10}, {10, 180, -10, 0}, {10, 270, 0, -10},
      {10, 360, 10, 0}, {10, -1, 0, 0},  {10, -90, 0, 0},   {0, 45, 0, 0},
  };
  for (const Case& c : cases) {
    const TOffset o = Offset(c.L, c.theta);
    EXPECT_NEAR(o.dN, c.dN, 1e-9) << c.theta;
    EXPECT_NEAR(o.dE, c.dE, 1e-9) << c.theta;
  }
  const TOffset a = Offset(7, 370), b = Offset(7, 10);
  EXPECT_DOUBLE_EQ(a.dN, b.dN);
  EXPECT_DOUBLE_EQ(a.dE, b.dE);
}

class MachineDirection : public ::testing::Test {
 protected:
  testing::WorkspaceFixture fx;
  std::unique_ptr<TChildForm> ws = fx.workspace();
  TChildForm& w = *ws;
};

TEST_F(MachineDirection, SpotsCarryAcrossDocumentsAndHeadTowardsTheNextSpot) {
  // Document 1: the third stem lies 20 m from the first, so it starts a new spot.
  readDocument(w, {{0, 0, 0, 0, 123}, {3, 4, 0, 0, 124}, {20, 0}, {21, 0}});
  w.EstimateMachineDirection();
  EXPECT_EQ(w.machineDir.secondaryList, (std::vector<int>{0, 1}));
  EXPECT_EQ(w.machineDir.stemDirList, (std::vector<int>{2, 3}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dir(w, i), -1) << i;
  EXPECT_EQ(w.lastReady, -1);

  // Document 2: the machine moves on; the first spot gets its heading towards
  // the centre (20.5, 0) of the second. Stem 0 lies 20.5 m from it and, with no
  // heading computed before, keeps the recorded bearing; stem 1 lies within 20 m.
  readDocument(w, {{45, 0}});
  w.EstimateMachineDirection();
  EXPECT_EQ(dir(w, 0), 123);
  EXPECT_EQ(dir(w, 1), 347);
  EXPECT_EQ(w.machineDir.lastDir, 347);
  EXPECT_FALSE(w.machineDir.lastDirUsed);
  EXPECT_EQ(w.lastReady, 1);
  EXPECT_EQ(w.machineDir.secondaryList, (std::vector<int>{2, 3}));
  EXPECT_EQ(w.machineDir.stemDirList, (std::vector<int>{4}));

  // Document 3: the next spot lies far away, so the second spot carries the
  // last computed heading forward, and nothing was computed for it.
  readDocument(w, {{100, 0}, {100, 1}});
  w.EstimateMachineDirection();
  EXPECT_EQ(dir(w, 2), 347);
  EXPECT_EQ(dir(w, 3), 347);
  EXPECT_TRUE(w.machineDir.lastDirUsed);
  EXPECT_EQ(w.lastReady, 3);
}

TEST_F(MachineDirection, AStemUpTo10MetresFromEveryStemOfTheSpotStaysInIt) {
  struct Case {
    StemSpec second;
    bool newSpot;
  };
  const Case cases[] = {{{10, 0}, false}, {{6, -8}, false}, {{10, 1}, true}, {{0, 11}, true}};
  for (const Case& c : cases) {
    testing::WorkspaceFixture f;
    auto wp = f.workspace();
    readDocument(*wp, {{0, 0}, c.second});
    wp->EstimateMachineDirection();
    EXPECT_EQ(wp->machineDir.stemDirList.size(), c.newSpot ? 1u : 2u) << c.second.n << ", " << c.second.e;
  }
}

TEST_F(MachineDirection, PreviousSpotStem25MetresAwayGetsItsRecordedBearing) {
  readDocument(w, {{0, 0, 0, 0, 77}, {25, 0}, {60, 0}});
  w.EstimateMachineDirection();
  EXPECT_EQ(dir(w, 0), 77);
  EXPECT_TRUE(w.machineDir.lastDirUsed);
}

TEST_F(MachineDirection, FinishGivesTheLastSpotsTheLastHeadingAndEmptiesTheLists) {
  readDocument(w, {{0, 0}, {15, 0}, {30, 0, 0, 0, 200}, {45, 0}});
  w.EstimateMachineDirection();
  EXPECT_EQ(dir(w, 0), 0);
  EXPECT_EQ(dir(w, 1), 0);
  w.FinishMachineDirection();
  EXPECT_EQ(dir(w, 2), 0);
  EXPECT_EQ(dir(w, 3), 0);
  EXPECT_EQ(w.lastReady, 3);
  EXPECT_TRUE(w.machineDir.stemDirList.empty());
  EXPECT_TRUE(w.machineDir.secondaryList.empty());

  // A later document starts afresh: the finished stems are not given a heading
  // again, so with crane coordinates they are not listed for the grid twice.
  w.controls.rbKranKoord = true;
  w.controls.rbMaskinKoord = false;
  readDocument(w, {{60, 0}, {80, 0}});
  w.EstimateMachineDirection();
  EXPECT_EQ(w.lastReady, 3);
  EXPECT_EQ(w.machineDir.secondaryList, (std::vector<int>{4}));
  EXPECT_EQ(w.newCoords, (std::vector<int>{4, 5}));
}

TEST_F(MachineDirection, FinishWithoutAnyComputedHeadingUsesTheRecordedBearing) {
  readDocument(w, {{0, 0, 90, 5, 90}, {1, 1, 90, 5, 90}});
  w.EstimateMachineDirection();
  w.FinishMachineDirection();
  EXPECT_EQ(dir(w, 0), 90);
  // Heading east, boom at 90 degrees: the tree stood 5 m south.
  EXPECT_EQ(w.stems[0].stemCoord.kranRT90X, N0 - 5);
  EXPECT_EQ(w.stems[0].stemCoord.kranRT90Y, E0);
}

TEST_F(MachineDirection, StraightDrivesWithKnownBoomAnglesRecoverTheTrees) {
  // The machine drives north (steps of 15 m) or north-east (10 m north, 10 m
  // east): at every spot it fells three trees at known boom angles, 6 m out.
  struct Drive {
    int stepN, stepE, heading;
  };
  for (const Drive d : {Drive{15, 0, 0}, Drive{10, 10, 45}}) {
    testing::WorkspaceFixture f;
    auto wp = f.workspace();
    TChildForm& ws2 = *wp;
    std::vector<StemSpec> specs;
    std::vector<std::pair<int, int>> trees;
    for (int spot = 0; spot < 6; ++spot)
      for (int angle : {30, 90, 270}) {
        const int n = spot * d.stepN, e = spot * d.stepE;
        specs.push_back({n, e, angle, 6, 999});
        const TOffset o = Offset(6, d.heading + angle);
        trees.emplace_back(N0 + n + static_cast<int>(std::lround(o.dN)), E0 + e + static_cast<int>(std::lround(o.dE)));
      }
    // Two documents, split inside a spot.
    readDocument(ws2, {specs.begin(), specs.begin() + 7});
    ws2.EstimateMachineDirection();
    readDocument(ws2, {specs.begin() + 7, specs.end()});
    ws2.EstimateMachineDirection();
    ws2.FinishMachineDirection();
    ASSERT_EQ(ws2.lastReady, static_cast<int>(specs.size()) - 1);
    for (size_t i = 0; i < specs.size(); ++i) {
      EXPECT_EQ(dir(ws2, static_cast<int>(i)), d.heading) << i;
      EXPECT_EQ(ws2.stems[i].stemCoord.kranRT90X, trees[i].first) << "heading " << d.heading << " stem " << i;
      EXPECT_EQ(ws2.stems[i].stemCoord.kranRT90Y, trees[i].second) << "heading " << d.heading << " stem " << i;
    }
  }
}

TEST_F(MachineDirection, CranePositionOfOneStem) {
  struct Case {
    int heading, angle, length;
    int dN, dE;  // crane tip minus machine position
  };
  const Case cases[] = {
      {0, 90, 0, 0, 0},     // no boom extension: the machine position
      {0, 90, 8, 0, 8},     // east
      {280, 90, 10, 10, 2}, // 370 degrees: as 10
      {0, 10, 10, 10, 2},   // 9.848, 1.736
      {10, -30, 10, 0, 0},  // a negative sum: the machine position
      {0, 45, 5, 4, 4},     // 3.54 rounds up
  };
  for (const Case& c : cases) {
    readDocument(w, {{0, 0, c.angle, c.length}});
    const int i = static_cast<int>(w.stems.size()) - 1;
    w.stems[i].stemCoord.calcMachineDir = c.heading;
    w.CranePosition(i);
    EXPECT_EQ(w.lastReady, i);
    EXPECT_EQ(w.stems[i].stemCoord.kranRT90X - N0, c.dN) << c.heading << "+" << c.angle;
    EXPECT_EQ(w.stems[i].stemCoord.kranRT90Y - E0, c.dE) << c.heading << "+" << c.angle;
  }
}

TEST_F(MachineDirection, WithCraneCoordinatesAnEarlierDocumentsStemJoinsTheGridListAndTheExtent) {
  readDocument(w, {{0, 0, 90, 9}});
  readDocument(w, {{5, 0}});
  w.controls.rbKranKoord = true;
  w.controls.rbMaskinKoord = false;
  w.stems[0].stemCoord.calcMachineDir = 0;
  w.CranePosition(0);  // stem 0 came with the first document
  EXPECT_EQ(w.newCoords, (std::vector<int>{1, 0}));
  EXPECT_EQ(w.maxY, E0 + 9);
  w.CranePosition(1);  // this document's stem is listed already
  EXPECT_EQ(w.newCoords, (std::vector<int>{1, 0}));

  // A document without positions: the stems finished now all came before it.
  w.newCoords.assign(2, -1);
  w.firstCoordsIndex = -1;
  w.machineDir.stemDirList = {1};
  w.FinishMachineDirection();
  EXPECT_EQ(w.newCoords, (std::vector<int>{-1, -1, 1}));
}

// With crane positions chosen a stem is binned by its crane tip: a stem
// placed only by gap filling has none and stays out of the grid rather than
// landing in its corner square.
TEST_F(MachineDirection, WithCranePositionsAStemWithoutACraneTipIsNotBinned) {
  w.kranvinkel = true;
  readDocument(w, {{0, 0, 90, 8}, {20, 0}, {40, 0, 90, 8}});
  for (int i : {0, 2}) w.CranePosition(i);
  w.stems[1].assignedCoord = true;  // its position came from its neighbours
  w.lastReady = 2;
  auto binned = [this] {
    int n = 0;
    for (const auto& sq : w.areaGrid.cells()) n += sq.antal;
    return n;
  };
  w.rbKranKoordClick(true);
  ASSERT_FALSE(w.areaGrid.empty());
  EXPECT_EQ(binned(), 2);
  EXPECT_EQ(w.areaGrid.at(0, 0).antal, 0);
  w.rbKranKoordClick(false);
  EXPECT_EQ(binned(), 3);
}

TEST_F(MachineDirection, CoordinateChoiceRebuildsExtentAndStemLayers) {
  w.kranvinkel = true;
  readDocument(w, {{0, 0, 90, 8}, {0, 0, 270, 8}, {20, 0, 90, 8}, {40, 0}});
  w.EstimateMachineDirection();  // stems 2 and 3 still wait for their spots to finish

  w.rbKranKoordClick(true);
  EXPECT_TRUE(w.controls.rbKranKoord);
  EXPECT_FALSE(w.controls.rbMaskinKoord);
  // Stems 0..lastReady (0 and 1) at their crane tips: 8 m east and west.
  EXPECT_EQ(w.lastReady, 1);
  EXPECT_EQ(w.minX, N0);
  EXPECT_EQ(w.maxX, N0);
  EXPECT_EQ(w.minY, E0 - 8);
  EXPECT_EQ(w.maxY, E0 + 8);
  const TSeries& areal = w.series[Layer::serAreal];
  const TSeries& pos = w.series[Layer::serMachinePos];
  ASSERT_EQ(areal.items.size(), 2u);
  EXPECT_EQ(areal.items[0].x, E0 + 8);  // the stem at its crane tip
  EXPECT_EQ(areal.items[0].label, "1");
  ASSERT_EQ(pos.items.size(), 2u);
  EXPECT_EQ(pos.items[0].x, E0);  // the machine point stays at the machine
  EXPECT_EQ(w.series[Layer::serArealTransp].items.size(), 2u);
  EXPECT_EQ(w.controls.TrackBar3Max, 1);
  EXPECT_EQ(w.controls.UpDown1Max, 1);
  // The grid is rebuilt from the two crane tips, 16 m apart in easting.
  auto binned = [this] {
    int n = 0;
    for (const auto& sq : w.areaGrid.cells()) n += sq.antal;
    return n;
  };
  EXPECT_EQ(binned(), 2);
  EXPECT_EQ(w.areaGrid.originEasting(), E0 - 8 - w.areaGrid.squareSize());

  w.rbKranKoordClick(false);
  EXPECT_EQ(w.minY, E0);
  EXPECT_EQ(w.maxY, E0);
  EXPECT_EQ(w.maxX, N0 + 40);
  EXPECT_EQ(w.series[Layer::serAreal].items.size(), 4u);
  EXPECT_EQ(w.controls.TrackBar3Max, 3);
  EXPECT_EQ(binned(), 4);
  EXPECT_EQ(w.areaGrid.originEasting(), E0 - w.areaGrid.squareSize());

  // Without boom angles there are no crane tips to choose.
  w.kranvinkel = false;
  w.rbKranKoordClick(true);
  EXPECT_FALSE(w.controls.rbKranKoord);
  EXPECT_TRUE(w.controls.rbMaskinKoord);
  EXPECT_EQ(binned(), 4);
}

// The felling time is shown as the machine recorded it, in the zone it kept:
// "06:47:53+01:00" is 06:47:53, not shifted by the zone.
TEST(HarvestDateTime, DateAndTimeAsTheFileGivesThem) {
  struct Case {
    const char* text;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {"2023-05-04T10:15:30+02:00", "2023-05-04", "10:15:30"},
      {"2024-02-12T06:47:53+01:00", "2024-02-12", "06:47:53"},
      {"2023-05-04T23:30:00+02:00", "2023-05-04", "23:30:00"},  // never past midnight by the zone
      {"2023-12-31T23:30:00.250-05:00", "2023-12-31", "23:30:00"},
      {"2023-05-04T10:15:30Z", "2023-05-04", "10:15:30"},  // no hour offset: unchanged
      {"2023-05-04T10:15:30", "2023-05-04", "10:15:30"},
      {"2023-05-04", "2023-05-04", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const THarvestTime t = harvestDateTime(c.text);
    EXPECT_EQ(t.date, c.date) << c.text;
    EXPECT_EQ(t.time, c.time) << c.text;
  }
}

class StemViews : public MachineDirection {
 protected:
  void SetUp() override {
    readDocument(w, {{0, 0, 90, 8, 45}, {20, 0, 30, 6, 10}, {40, 0, 0, 0, 0}});
    w.stems[1].harvDate = "2023-05-04T10:15:30+02:00";
    w.stems[1].trslFS = 2;
    w.stems[1].m3sk = 0.12345;
    w.stems[1].m3sub = 0.1;
    w.stems[1].tradhojd = 1800;
    w.stems[1].mth = true;
    w.stems[1].stemCoord.craneAngleLastLog = 60;
    w.stems[1].stemCoord.HDOP = 1.5;
    w.stems[1].stemCoord.numSatellites = 9;
    w.volEnhetStr = "(m3sk)";
    w.EstimateMachineDirection();
    w.FinishMachineDirection();
    w.rbKranKoordClick(false);  // the machine points
  }
  testing::LanguageScope swedish{langSwedish};
};

TEST_F(StemViews, MachineDirectionMapShowsTheSelectedStem) {
  w.TrackBar3Change(1);
  EXPECT_EQ(w.controls.UpDown1, 1);
  const TSeries& pos = w.series[Layer::serMachinePos];
  EXPECT_EQ(pos.items[0].x2, 2);
  EXPECT_EQ(pos.items[1].x2, 2);
  EXPECT_EQ(pos.items[2].x2, 1);
  EXPECT_EQ(pos.items[1].colour, (RGB{255, 0, 0}));
  EXPECT_EQ(pos.items[0].colour, (RGB{255, 255, 0}));

  // The drive, the stem number, the heading (calculated: north), the boom and the last cut.
  const TSeries& arrows = w.series[serMachineDir];
  ASSERT_EQ(arrows.items.size(), 5u);
  EXPECT_EQ(arrows.items[0].y, N0);
  EXPECT_EQ(arrows.items[0].y2, N0 + 20);
  EXPECT_EQ(arrows.items[1].label, "2");
  EXPECT_EQ(arrows.items[1].x, arrows.items[1].x2);
  EXPECT_EQ(arrows.items[2].label, "0\u00BA");
  EXPECT_NEAR(arrows.items[2].y2, N0 + 20 + 14, 1e-9);
  EXPECT_EQ(arrows.items[3].label, "30\u00BA");
  EXPECT_NEAR(arrows.items[3].x2, E0 + 3, 1e-9);
  EXPECT_EQ(arrows.items[4].label, "60\u00BA");
  EXPECT_EQ(arrows.items[4].colour, (RGB{128, 0, 0}));

  const TStringGrid& g = w.machineDir.sgStamInfo;
  EXPECT_EQ(g.label(0), "Stamnummer");
  EXPECT_EQ(g.value(0), "2 av 3");
  EXPECT_EQ(g.value(1), "1001");
  EXPECT_EQ(g.value(2), std::to_string(N0 + 20));
  EXPECT_EQ(g.value(4), "2023-05-04");
  EXPECT_EQ(g.value(5), "10:15:30");
  EXPECT_EQ(g.value(7), "Gran");
  EXPECT_EQ(g.label(9), "Volym (m3sk)");
  EXPECT_EQ(g.value(9), "0.123");
  EXPECT_EQ(g.value(14), "1800");
  EXPECT_EQ(g.value(16), "Nej");
  EXPECT_EQ(g.value(18), "Ja");
  EXPECT_EQ(g.value(19), "Nej");

  // The recorded heading instead; the first point has no drive arrow.
  w.rbShowMachineDirClick(true);
  EXPECT_EQ(w.series[serMachineDir].items[2].label, "10\u00BA");
  w.UpDown1Click(0);
  EXPECT_EQ(w.controls.TrackBar3, 0);
  EXPECT_EQ(w.series[serMachineDir].items[0].colour, (RGB{0, 0, 255}));
}

TEST_F(StemViews, StemTableLabelsFollowTheLanguage) {
  testing::LanguageScope english(langEnglish);
  w.volEnhetStr = "(m3sub)";
  w.TrackBar3Change(2);
  EXPECT_EQ(w.machineDir.sgStamInfo.label(0), "Stem number");
  EXPECT_EQ(w.machineDir.sgStamInfo.value(0), "3 of 3");
  EXPECT_EQ(w.machineDir.sgStamInfo.label(9), "Vol. (m3sob)");
  EXPECT_EQ(w.machineDir.sgStamInfo.value(7), "Broadl.");
  EXPECT_EQ(w.machineDir.sgStamInfo.label(14), "");  // no tree height: no height rows
}

TEST_F(StemViews, CraneViewDrawsTheBoomAndFillsItsTables) {
  w.UpDown2Click(1);
  EXPECT_EQ(w.machineDir.chartKranPosLeftMin, N0 + 10);
  EXPECT_EQ(w.machineDir.chartKranPosBottomMax, E0 + 10);
  const TSeries& circles = w.series[serKranPosCircles];
  ASSERT_EQ(circles.items.size(), 3u);
  EXPECT_EQ(circles.items[0].x2, 6);  // the reach
  EXPECT_NEAR(circles.items[2].x, E0 + 3, 1e-9);  // the crane tip at 0 + 30 degrees
  EXPECT_EQ(w.machineDir.sgMaskinKoord.value(0), "2 av 3");
  EXPECT_EQ(w.machineDir.sgMaskinKoord.value(5), "2023-05-04");
  EXPECT_EQ(w.machineDir.sgStamKoord.value(1), std::to_string(N0 + 20 + 5));
  EXPECT_EQ(w.machineDir.sgStamKoord.value(2), std::to_string(E0 + 3));
  EXPECT_EQ(w.machineDir.sgStamKoord.value(4), "0");
  EXPECT_EQ(w.machineDir.sgStamKoord.value(8), "1.5");
  EXPECT_EQ(w.machineDir.sgStamKoord.value(9), "9");

  // Boom angle only: the heading drawn north, no crane tip marked or written.
  w.rbShowMachineDir2Click(true);
  w.cbEndastKranvinkelClick(true);
  EXPECT_EQ(w.series[serKranPosCircles].items.size(), 2u);
  EXPECT_EQ(w.machineDir.sgStamKoord.value(1), "");
  EXPECT_EQ(w.machineDir.sgStamKoord.value(4), "10");
  EXPECT_NEAR(w.series[serKranPosArrows].items[1].x2, E0 + 3, 1e-9);

  w.cbAutoStamredov2Click(true);
  EXPECT_EQ(w.controls.UpDown2, 2);
}

TEST_F(StemViews, EnterInTheMachineTableSelectsAStemNumber) {
  w.UpDown2Click(0);
  w.sgMaskinKoordKeyPress("3");
  EXPECT_EQ(w.controls.UpDown2, 2);
  EXPECT_EQ(w.machineDir.sgMaskinKoord.value(0), "3 av 3");
  for (const char* bad : {"0", "4", "x", ""}) {
    w.sgMaskinKoordKeyPress(bad);
    EXPECT_EQ(w.controls.UpDown2, 2) << bad;
    EXPECT_EQ(w.machineDir.sgMaskinKoord.value(1), "3") << bad;
  }
  w.controls.cbAutoStamredov2 = true;
  w.controls.UpDown2 = 0;
  w.sgMaskinKoordKeyPress("2");
  EXPECT_EQ(w.controls.UpDown2, 0);
}

TEST(MachineDirectionControls, HeadingChoicesAreRadioPairs) {
  TChildControls c;
  std::string message;
  ASSERT_TRUE(c.set("rbShowMachineDir", "1", message));
  EXPECT_FALSE(c.rbShowCalcMachineDir);
  ASSERT_TRUE(c.set("rbShowCalcMachineDir2", "true", message));
  EXPECT_FALSE(c.rbShowMachineDir2);
  ASSERT_TRUE(c.set("TrackBar3", "4", message));
  EXPECT_EQ(c.TrackBar3, 4);
  EXPECT_FALSE(c.set("cbEndastKranvinkel", "maybe", message));
}

}  // namespace
}  // namespace quorvik
