// Strip road detection called through its inputs record, on stems placed by
// hand: groups, links, intermediate points, snapping, the clearance of a
// link, road labels, joined road ends, the result texts and share, the stem
// choice and the road width.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/striproads/stickvagar.h"
#include "core/language_scope.h"
#include "striproad_fixture.h"

namespace quorvik {
namespace {

using testing::StripRoadObject;
constexpr int N0 = StripRoadObject::N0, E0 = StripRoadObject::E0;

class StripRoadDetection : public ::testing::Test {
 protected:
  std::unique_ptr<StripRoadObject> w = std::make_unique<StripRoadObject>();

  void stem(int north, int east, int craneAngle = 0, int bioAdapt = 0) { w->stem(north, east, craneAngle, bioAdapt); }
  void line(int north, int from, int to, int step) { w->line(north, from, to, step); }
  void detect() { w->detect(); }
  const TypeDefs::TStemGroup& group(int g) const { return w->group(g); }
  int groupAt(int north, int east) const { return w->groupAt(north, east); }
  std::vector<std::string> markerLabels() const { return w->markerLabels(); }
  int stops() const { return w->stops(); }
};

TEST_F(StripRoadDetection, SingleStemMakesOneGroupWithoutRoad) {
  stem(0, 0);
  detect();
  ASSERT_EQ(w->stripRoads.stemGroupArr.size(), 1u);
  EXPECT_TRUE(group(0).connGroups.empty());
  EXPECT_EQ(group(0).delstracka, -1);
  EXPECT_EQ(group(0).snappedTo, -1);
  EXPECT_EQ(w->stems[0].stemGr, 0);
  EXPECT_EQ(w->stripRoads.stickvagslangd, 0);
  EXPECT_EQ(w->segments(), 0);
  EXPECT_EQ(markerLabels(), std::vector<std::string>{"0"});
  EXPECT_EQ(w->stripRoads.LblStickvagsareal, "Alla stickvägar: 0 m");
  EXPECT_EQ(w->stripRoads.LblSvNyckeltal, "");
  EXPECT_FALSE(w->stripRoads.TrackBarStickvagarVisible);
}

// Consecutive groups are linked up to the largest distance between groups;
// a link of 10 m or more gets intermediate points every 4 m or so.
TEST_F(StripRoadDetection, ConsecutiveGroupsAreLinkedWithinReach) {
  struct Case {
    int apart;
    bool linked;
    const char* label;
    size_t extraPoints;
  };
  for (const Case& c : {Case{20, true, "20", 4}, Case{21, false, "-21", 0}, Case{13, true, "13", 2},
                        Case{7, true, "7", 0}}) {
    SCOPED_TRACE(c.apart);
    w = std::make_unique<StripRoadObject>();
    w->controls.LblEdStamAvst = "5";
    stem(0, 0);
    stem(0, c.apart);
    detect();
    EXPECT_EQ(markerLabels(), (std::vector<std::string>{"0", c.label}));
    EXPECT_EQ(stops(), 2);
    EXPECT_EQ(w->stripRoads.stemGroupArr.size(), 2 + c.extraPoints);
    EXPECT_EQ(w->stripRoads.stickvagslangd, c.linked ? c.apart : 0);
    EXPECT_EQ(w->segments(), c.linked ? 1 : 0);
    const int last = static_cast<int>(w->stripRoads.stemGroupArr.size()) - 1;
    EXPECT_EQ(w->stems[1].stemGr, last);
    EXPECT_EQ(group(last).X, E0 + c.apart);
    if (c.linked) {
      EXPECT_EQ(group(0).delstracka, group(last).delstracka);
      EXPECT_GE(group(0).delstracka, 0);
    }
  }
}

TEST_F(StripRoadDetection, TenMetreLinkGetsOneIntermediatePointHalfway) {
  w->controls.LblEdStamAvst = "5";
  stem(0, 0);
  stem(0, 10);
  detect();
  ASSERT_EQ(w->stripRoads.stemGroupArr.size(), 3u);
  const auto& q = group(0);
  const auto& x = group(1);
  const auto& p = group(2);
  EXPECT_TRUE(x.extraPoint);
  EXPECT_EQ(x.X, E0 + 5);
  EXPECT_EQ(x.Y, N0);
  using Links = std::vector<std::pair<double, double>>;
  EXPECT_EQ(q.connGroups, (Links{{1, 5}, {2, 0}}));
  EXPECT_EQ(x.connGroups, (Links{{0, 5}, {2, 5}}));
  EXPECT_EQ(p.connGroups, (Links{{1, 5}, {0, 0}}));
  EXPECT_EQ(x.delstracka, q.delstracka);
  EXPECT_EQ(w->stripRoads.stickvagslangd, 10);
  // The segment runs from the previous group to the new one.
  const auto& seg = w->series[Layer::serStickvagar].items.at(0);
  EXPECT_EQ(seg.x, E0);
  EXPECT_EQ(seg.x2, E0 + 10);
  EXPECT_EQ(seg.label, "1");
  EXPECT_EQ(w->series[Layer::SerExtraGrupper].items.size(), 1u);
  // Both markers of the link are shown large and lime.
  for (const auto& m : w->series[Layer::serGrupper].items) {
    EXPECT_EQ(m.colour, (RGB{0, 255, 0}));
    EXPECT_DOUBLE_EQ(m.x2, 4.3 / 2);
  }
}

TEST_F(StripRoadDetection, RunNearThePreviousGroupIsSnappedToIt) {
  stem(0, 13);
  stem(0, 7);  // first run: mean 10
  stem(0, 20);  // the box grows past 12 m: a new run
  for (int k = 0; k < 4; ++k) stem(0, 8);  // its mean lies 0.4 m from the first group
  detect();
  EXPECT_EQ(stops(), 1);
  EXPECT_EQ(markerLabels(), (std::vector<std::string>{"0", "0"}));
  for (const auto& s : w->stems) EXPECT_EQ(s.stemGr, 0);
  ASSERT_EQ(w->series[Layer::SerSnap].items.size(), 1u);
  EXPECT_DOUBLE_EQ(w->series[Layer::SerSnap].items[0].x, E0 + 10.4);
  EXPECT_EQ(w->series[Layer::SerSnapGrupper].items.at(0).colour, (RGB{255, 128, 0}));
  EXPECT_EQ(w->stripRoads.stickvagslangd, 0);
}

// A run 6 m from an older group snaps to it within the smallest distance
// between roads of 7 m, not of 5 m.
TEST_F(StripRoadDetection, RunNearAnOlderGroupSnapsWithinTheSmallestRoadDistance) {
  for (const char* d : {"7", "5"}) {
    SCOPED_TRACE(d);
    w = std::make_unique<StripRoadObject>();
    w->controls.LblEdMinGruppAvst = d;
    stem(0, 0);
    stem(0, 13);
    stem(6, 0);
    detect();
    const bool snaps = std::string(d) == "7";
    EXPECT_EQ(w->series[Layer::SerSnap].items.size(), snaps ? 1u : 0u);
    EXPECT_EQ(stops(), snaps ? 2 : 3);
    if (snaps) {
      EXPECT_EQ(w->stems[2].stemGr, 0);
      // Already linked to the previous group: no second link, the marker is negative.
      EXPECT_EQ(markerLabels().back(), "-13");
    } else {
      EXPECT_EQ(w->stems[2].stemGr, groupAt(6, 0));
    }
  }
}

// A link whose straight line passes within the smallest distance between
// roads of a third group is refused.
TEST_F(StripRoadDetection, LinkPassingCloseToAThirdGroupIsRefused) {
  for (bool third : {false, true}) {
    SCOPED_TRACE(third);
    w = std::make_unique<StripRoadObject>();
    w->controls.LblEdStamAvst = "5";
    if (third) stem(3, 8);
    stem(0, 0);
    stem(0, 16);
    detect();
    EXPECT_EQ(markerLabels().back(), third ? "-16" : "16");
    const int p = groupAt(0, 16), q = groupAt(0, 0);
    ASSERT_GE(p, 0);
    EXPECT_EQ(group(p).connGroups.empty(), third);
    EXPECT_EQ(group(q).delstracka == group(p).delstracka, !third);
  }
}

// Two parallel roads 15 m apart, driven the same way: each road end is joined
// to the nearest end of the other road, once, and the roads keep their labels.
TEST_F(StripRoadDetection, RoadEndsAreJoinedToTheNearestOtherRoad) {
  w->controls.LblEdStamAvst = "5";
  line(0, 0, 40, 10);
  line(15, 0, 40, 10);
  detect();
  const int a0 = groupAt(0, 0), a4 = groupAt(0, 40), b0 = groupAt(15, 0), b4 = groupAt(15, 40);
  EXPECT_NE(group(a0).delstracka, group(b0).delstracka);
  EXPECT_EQ(group(a0).delstracka, group(a4).delstracka);
  EXPECT_EQ(w->stripRoads.stickvagslangd, 40 + 40 + 15 + 15);
  EXPECT_EQ(w->segments(), 4 + 4 + 2);
  auto linked = [&](int a, int b) {
    for (const auto& l : group(a).connGroups)
      if (static_cast<int>(l.first) == b) return l.second;
    return -1.0;
  };
  EXPECT_EQ(linked(a0, b0), 15);
  EXPECT_EQ(linked(b0, a0), 15);
  EXPECT_EQ(linked(a4, b4), 15);
  // The joins carry the last marker's number.
  EXPECT_EQ(w->series[Layer::serStickvagar].items.back().label, "9");
}

// When a link joins two roads, the road with fewer links takes the label of
// the one with more, and every group of it follows.
TEST_F(StripRoadDetection, JoinedRoadsShareOneLabel) {
  w->controls.LblEdStamAvst = "5";
  line(0, 0, 30, 10);  // road 1: three links
  stem(15, 50);        // road 2 starts 25 m away: not linked
  stem(15, 40);        // one link
  stem(0, 31);         // snaps to road 1's last group and links road 2 to it
  detect();
  const int r1 = group(groupAt(0, 0)).delstracka;
  EXPECT_EQ(r1, 1);  // road 1's label, given first
  for (const auto& g : w->stripRoads.stemGroupArr) EXPECT_EQ(g.delstracka, r1);
  EXPECT_EQ(w->stems.back().stemGr, groupAt(0, 30));
  EXPECT_EQ(markerLabels().back(), "18");
}

TEST_F(StripRoadDetection, ResultTextsAndShare) {
  w->controls.LblEdStamAvst = "5";
  line(0, 0, 1000, 10);
  w->totAreal = 1.0;
  detect();
  EXPECT_DOUBLE_EQ(w->stripRoads.stickvagslangd, 1000);
  EXPECT_EQ(w->stripRoads.sharePercent, 43);
  EXPECT_EQ(w->stripRoads.LblStickvagsareal, "Alla stickvägar: 1000 m\r\nStickvägsandel: 43 %");
  EXPECT_EQ(w->stripRoads.LblSvNyckeltal, "Stickvägsandel: 43 %\r\n(alla stickvägar)");
  {
    testing::LanguageScope english(langEnglish);
    w->controls.rbAllaKranvinklarSv = false, w->controls.RBBransleSv = true;
    detect();  // no stem is fuel-adapted
    EXPECT_EQ(w->stripRoads.LblStickvagsareal, "New strip roads: 0 m\r\nProp. of strip road: 0 %");
    EXPECT_EQ(w->stripRoads.LblSvNyckeltal, "Prop. of strip road: 0 %\r\n(new strip roads)");
  }
  w->totAreal = 0;
  detect();
  EXPECT_EQ(w->stripRoads.LblStickvagsareal, "Nya stickvägar: 0 m");
  EXPECT_EQ(w->stripRoads.LblSvNyckeltal, "");
}

TEST_F(StripRoadDetection, StemChoiceSelectsTheStemsOfTheRuns) {
  const int angles[] = {0, 30, 330, 31, 329, 180};
  for (int k = 0; k < 6; ++k) stem(0, 30 * k, angles[k], k == 5 ? 1 : 0);
  struct Case {
    const char* choice;
    bool kranvinkel;
    std::vector<bool> selected;
  };
  const Case cases[] = {
      {"rbAllaKranvinklarSv", true, {true, true, true, true, true, true}},
      {"rbKranvinkelSv", true, {true, true, true, false, false, false}},
      {"rbKranvinkelSv", false, std::vector<bool>(6, false)},
      {"RBBransleSv", true, {false, false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.choice) + (c.kranvinkel ? "" : " without crane angles"));
    std::string message;
    ASSERT_TRUE(w->controls.set(c.choice, "true", message));
    w->kranvinkel = c.kranvinkel;
    detect();
    size_t n = 0;
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(w->stems[static_cast<size_t>(k)].stemGr >= 0, c.selected[static_cast<size_t>(k)]) << k;
      n += c.selected[static_cast<size_t>(k)];
    }
    EXPECT_EQ(w->series[Layer::serAvverknPosSv].items.size(), n);
  }
}

TEST_F(StripRoadDetection, StemsWithoutPositionOrNotReadyTakeNoPart) {
  stem(0, 0);
  stem(0, 10);
  stem(0, 20);
  w->stems[1].stemCoord.RT90X = 0;
  w->stems[0].stemGr = w->stems[1].stemGr = w->stems[2].stemGr = 7;
  w->lastReady = 1;
  w->controls.rbMaskinKoord = false, w->controls.rbKranKoord = true;
  detect();
  EXPECT_EQ(w->stems[0].stemGr, 0);
  EXPECT_EQ(w->stems[1].stemGr, -1);
  EXPECT_EQ(w->stems[2].stemGr, -1);
  w->controls.rbMaskinKoord = true, w->controls.rbKranKoord = false;
  detect();
  EXPECT_EQ(w->stems[2].stemGr, static_cast<int>(w->stripRoads.stemGroupArr.size()) - 1);
}

// The extent may be that of the crane positions while the roads follow the
// machine: groups beyond it go into the edge cells.
TEST_F(StripRoadDetection, GroupsOutsideTheStemExtentAreIndexedAtItsEdge) {
  w->controls.LblEdStamAvst = "5";
  line(0, 0, 100, 10);
  line(15, 100, 0, -10);
  const int a = w->minX, b = w->minY;
  w->minX = w->maxX = a + 5, w->minY = w->maxY = b + 40;
  detect();
  EXPECT_EQ(w->stripRoads.stickvagslangd, 100 + 15 + 100);
  w->minX = a - 1000, w->maxX = a + 1000, w->minY = b - 1000, w->maxY = b + 1000;
  detect();
  EXPECT_EQ(w->stripRoads.stickvagslangd, 215);
}

// A straight road of stops 10 m apart: one segment and one intermediate
// point per link, every stem in its own stop, and a share that follows the
// road width applied before the run.
TEST_F(StripRoadDetection, StraightRoadAndItsShareAtEachWidth) {
  struct Case {
    const char* width;
    double widthKept;
    int share;
    const char* label;
  };
  const Case cases[] = {
      {"4.3", 4.3, 43, "Alla stickvägar: 100 m\r\nStickvägsandel: 43 %"},
      {"5", 5, 50, "Alla stickvägar: 100 m\r\nStickvägsandel: 50 %"},
      {"0", 0, 0, "Alla stickvägar: 100 m\r\nStickvägsandel: 0 %"},
      {"-1", 4.3, 43, "Alla stickvägar: 100 m\r\nStickvägsandel: 43 %"},  // refused: the width stays
      {"bred", 4.3, 43, "Alla stickvägar: 100 m\r\nStickvägsandel: 43 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    w = std::make_unique<StripRoadObject>();
    w->controls.LblEdStamAvst = "5";
    line(0, 0, 100, 10);
    w->totAreal = 0.1;
    applyStripRoadWidth(w->stripRoads, c.width);
    EXPECT_DOUBLE_EQ(w->stripRoads.stickvagsbredd, c.widthKept);
    detect();
    EXPECT_EQ(w->stripRoads.stopGroupCount, 11);
    EXPECT_EQ(stops(), 11);
    EXPECT_EQ(w->stripRoads.stemGroupArr.size(), 21u);  // one intermediate point per 10 m link
    EXPECT_EQ(w->segments(), 10);
    EXPECT_DOUBLE_EQ(w->stripRoads.stickvagslangd, 100);
    EXPECT_EQ(w->stripRoads.sharePercent, c.share);
    EXPECT_EQ(w->stripRoads.LblStickvagsareal, c.label);
    std::set<int> stopsOfStems;
    for (const auto& s : w->stems) stopsOfStems.insert(s.stemGr);
    EXPECT_EQ(stopsOfStems.size(), 11u);
    // One road: every group carries its label.
    for (const auto& g : w->stripRoads.stemGroupArr) EXPECT_EQ(g.delstracka, group(0).delstracka);
    EXPECT_EQ(w->stripRoads.TrackBarStickvagarMax, 10);
    EXPECT_EQ(w->controls.TrackBarStickvagar, 10);
  }
}

// Applying a width sets the strip road pen to it and the replay's pens back
// to their sizes.
TEST(StripRoadWidth, SetsThePensOfTheRoadMap) {
  TStripRoadState state;
  state.stripRoadPens = {1, 2, 3, 4};
  applyStripRoadWidth(state, "6.5");
  EXPECT_EQ(state.stickvagsbredd, 6.5);
  EXPECT_EQ(state.stripRoadPens.serStickvagar, 6.5);
  EXPECT_EQ(state.stripRoadPens.SerRutt, 1);
  EXPECT_EQ(state.stripRoadPens.SerRuttHeadLength, 5);
  EXPECT_EQ(state.stripRoadPens.SerRuttHeadWidth, 3);
  applyStripRoadWidth(state, "");
  EXPECT_EQ(state.stickvagsbredd, 6.5);
  EXPECT_EQ(state.stripRoadPens.serStickvagar, 6.5);
}

// Stems that make no road: none at all, none positioned, none with crane
// data when the roads follow the crane positions or the boom angles. A run
// after an earlier detection leaves nothing of it behind.
TEST_F(StripRoadDetection, TooFewOrUnusableStemsLeaveNoRoad) {
  struct Case {
    const char* name;
    int stems;  // along a 40 m line, 10 m apart
    bool positioned;
    bool craneCoordinates;  // the roads follow the crane positions, none of which is computed
    bool byCraneAngle;      // the stems are chosen by boom angle, and the file has none
  };
  const Case cases[] = {
      {"no stems", 0, true, false, false},
      {"no position", 5, false, false, false},
      {"no crane positions", 5, true, true, false},
      {"no boom angles", 5, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w = std::make_unique<StripRoadObject>();
    w->controls.LblEdStamAvst = "5";
    line(0, 0, 40, 10);  // an earlier detection finds a road
    w->totAreal = 1;
    detect();
    ASSERT_EQ(w->stripRoads.stickvagslangd, 40);
    w->series[Layer::SerRutt].items.push_back({});
    w->series[Layer::SerTathetGy].items.push_back({});

    w->stems.resize(static_cast<std::size_t>(c.stems));
    for (auto& s : w->stems)
      if (!c.positioned) s.stemCoord.RT90X = 0;
    if (c.craneCoordinates) w->controls.rbMaskinKoord = false, w->controls.rbKranKoord = true, w->lastReady = -1;
    if (c.byCraneAngle) w->controls.rbAllaKranvinklarSv = false, w->controls.rbKranvinkelSv = true;
    detect();
    EXPECT_TRUE(w->stripRoads.stemGroupArr.empty());
    EXPECT_EQ(w->stripRoads.stopGroupCount, 0);
    EXPECT_EQ(w->stripRoads.stickvagslangd, 0);
    EXPECT_EQ(w->stripRoads.sharePercent, 0);
    EXPECT_EQ(w->segments(), 0);
    EXPECT_TRUE(w->items(Layer::serGrupper).empty());
    EXPECT_TRUE(w->items(Layer::SerExtraGrupper).empty());
    EXPECT_TRUE(w->items(Layer::serAvverknPosSv).empty());
    // The replay and the density spoke of the old groups.
    EXPECT_TRUE(w->items(Layer::SerRutt).empty());
    EXPECT_TRUE(w->items(Layer::SerTathetGy).empty());
    EXPECT_EQ(w->stripRoads.TrackBarStickvagarMax, 0);
    EXPECT_FALSE(w->stripRoads.TrackBarStickvagarVisible);
    for (const auto& s : w->stems) EXPECT_EQ(s.stemGr, -1);
  }
}

// Stems within the largest distance between stems of one group make one
// stop at their mean position, rounded to the metre with halves to even.
TEST_F(StripRoadDetection, RunOfStemsIsOneStopAtItsRoundedMean) {
  struct Case {
    std::vector<int> eastings;
    int stopEasting;
  };
  const Case cases[] = {
      {{0, 5}, 2},       // 2.5
      {{1, 6}, 4},       // 3.5
      {{0, 1, 2}, 1},    // 1
      {{0, 4, 4, 4}, 3}, // 3
      {{0, 0, 1}, 0},    // 0.33
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.eastings));
    w = std::make_unique<StripRoadObject>();
    for (int e : c.eastings) stem(0, e);
    detect();
    ASSERT_EQ(w->stripRoads.stemGroupArr.size(), 1u);
    EXPECT_EQ(group(0).X, E0 + c.stopEasting);
    EXPECT_EQ(group(0).Y, N0);
    for (const auto& s : w->stems) EXPECT_EQ(s.stemGr, 0);
    EXPECT_EQ(w->items(Layer::serAvverknPosSv).size(), c.eastings.size());
  }
}

}  // namespace
}  // namespace quorvik
