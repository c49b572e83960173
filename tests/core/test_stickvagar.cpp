// Strip road detection on hand-placed stems: groups, links, intermediate
// points, snapping, the clearance of a link, road labels, joined road ends,
// the result texts, the edits' limits and the replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "workspace_fixture.h"

namespace quorvik {
namespace {

constexpr int N0 = 6400000, E0 = 500000;  // a corner of the stand

class StripRoads : public ::testing::Test {
 protected:
  testing::WorkspaceFixture fx;
  std::unique_ptr<TChildForm> w = fx.workspace();

  // A felled stem whose machine stood `north`, `east` metres from the corner.
  void stem(int north, int east, int craneAngle = 0, int bioAdapt = 0) {
    TypeDefs::TStem s;
    s.stemCoord.RT90X = N0 + north;
    s.stemCoord.RT90Y = E0 + east;
    s.stemCoord.craneAngle = craneAngle;
    s.bioAdapt = bioAdapt;
    w->stems.push_back(s);
    w->minX = std::min(w->minX, N0 + north), w->maxX = std::max(w->maxX, N0 + north);
    w->minY = std::min(w->minY, E0 + east), w->maxY = std::max(w->maxY, E0 + east);
    w->lastReady = static_cast<int>(w->stems.size()) - 1;
  }
  // Stems along the easting every `step` metres, from `from` to `to`.
  void line(int north, int from, int to, int step) {
    for (int e = from; step > 0 ? e <= to : e >= to; e += step) stem(north, e);
  }
  void detect() { w->LblEdStamAvstKeyPress(w->controls.LblEdStamAvst); }

  const TypeDefs::TStemGroup& group(int g) const { return w->stripRoads.stemGroupArr.at(static_cast<size_t>(g)); }
  // The group made at (north, east), -1 when none.
  int groupAt(int north, int east) const {
    for (size_t g = 0; g < w->stripRoads.stemGroupArr.size(); ++g)
      if (w->stripRoads.stemGroupArr[g].X == E0 + east && w->stripRoads.stemGroupArr[g].Y == N0 + north) return static_cast<int>(g);
    return -1;
  }
  std::vector<std::string> markerLabels() {
    std::vector<std::string> v;
    for (const auto& m : w->series[Layer::serGrupper].items) v.push_back(m.label);
    return v;
  }
  int stops() const {
    return static_cast<int>(std::count_if(w->stripRoads.stemGroupArr.begin(), w->stripRoads.stemGroupArr.end(),
                                          [](const auto& g) { return !g.extraPoint; }));
  }
};

TEST_F(StripRoads, SingleStemMakesOneGroupWithoutRoad) {
  stem(0, 0);
  detect();
  ASSERT_EQ(w->stripRoads.stemGroupArr.size(), 1u);
  EXPECT_TRUE(group(0).connGroups.empty());
  EXPECT_EQ(group(0).delstracka, -1);
  EXPECT_EQ(group(0).snappedTo, -1);
  EXPECT_EQ(w->stems[0].stemGr, 0);
  EXPECT_EQ(w->stripRoads.stickvagslangd, 0);
  EXPECT_EQ(w->stickvagSegmentCount(), 0);
  EXPECT_EQ(markerLabels(), std::vector<std::string>{"0"});
  EXPECT_EQ(w->stripRoads.LblStickvagsareal, "Alla stickvägar: 0 m");
  EXPECT_EQ(w->stripRoads.LblSvNyckeltal, "");
  EXPECT_FALSE(w->stripRoads.TrackBarStickvagarVisible);
}

// Consecutive groups are linked up to the largest distance between groups;
// a link of 10 m or more gets intermediate points every 4 m or so.
TEST_F(StripRoads, ConsecutiveGroupsAreLinkedWithinReach) {
  struct Case {
    int apart;
    bool linked;
    const char* label;
    size_t extraPoints;
  };
  for (const Case& c : {Case{20, true, "20", 4}, Case{21, false, "-21", 0}, Case{13, true, "13", 2},
                        Case{7, true, "7", 0}}) {
    SCOPED_TRACE(c.apart);
    w = fx.workspace();
    w->controls.LblEdStamAvst = "5";
    stem(0, 0);
    stem(0, c.apart);
    detect();
    EXPECT_EQ(markerLabels(), (std::vector<std::string>{"0", c.label}));
    EXPECT_EQ(stops(), 2);
    EXPECT_EQ(w->stripRoads.stemGroupArr.size(), 2 + c.extraPoints);
    EXPECT_EQ(w->stripRoads.stickvagslangd, c.linked ? c.apart : 0);
    EXPECT_EQ(w->stickvagSegmentCount(), c.linked ? 1 : 0);
    const int last = static_cast<int>(w->stripRoads.stemGroupArr.size()) - 1;
    EXPECT_EQ(w->stems[1].stemGr, last);
    EXPECT_EQ(group(last).X, E0 + c.apart);
    if (c.linked) {
      EXPECT_EQ(group(0).delstracka, group(last).delstracka);
      EXPECT_GE(group(0).delstracka, 0);
    }
  }
}

TEST_F(StripRoads, TenMetreLinkGetsOneIntermediatePointHalfway) {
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

TEST_F(StripRoads, RunNearThePreviousGroupIsSnappedToIt) {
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
TEST_F(StripRoads, RunNearAnOlderGroupSnapsWithinTheSmallestRoadDistance) {
  for (const char* d : {"7", "5"}) {
    SCOPED_TRACE(d);
    w = fx.workspace();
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
TEST_F(StripRoads, LinkPassingCloseToAThirdGroupIsRefused) {
  for (bool third : {false, true}) {
    SCOPED_TRACE(third);
    w = fx.workspace();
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
TEST_F(StripRoads, RoadEndsAreJoinedToTheNearestOtherRoad) {
  w->controls.LblEdStamAvst = "5";
  line(0, 0, 40, 10);
  line(15, 0, 40, 10);
  detect();
  const int a0 = groupAt(0, 0), a4 = groupAt(0, 40), b0 = groupAt(15, 0), b4 = groupAt(15, 40);
  EXPECT_NE(group(a0).delstracka, group(b0).delstracka);
  EXPECT_EQ(group(a0).delstracka, group(a4).delstracka);
  EXPECT_EQ(w->stripRoads.stickvagslangd, 40 + 40 + 15 + 15);
  EXPECT_EQ(w->stickvagSegmentCount(), 4 + 4 + 2);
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
TEST_F(StripRoads, JoinedRoadsShareOneLabel) {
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

TEST_F(StripRoads, ResultTextsAndShare) {
  w->controls.LblEdStamAvst = "5";
  line(0, 0, 1000, 10);
  w->totAreal = 1.0;
  detect();
  EXPECT_DOUBLE_EQ(w->stripRoads.stickvagslangd, 1000);
  EXPECT_EQ(w->stripRoads.stickvagsandel, 43);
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

TEST_F(StripRoads, StemChoiceSelectsTheStemsOfTheRuns) {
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

TEST_F(StripRoads, StemsWithoutPositionOrNotReadyTakeNoPart) {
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
TEST_F(StripRoads, GroupsOutsideTheStemExtentAreIndexedAtItsEdge) {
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

TEST_F(StripRoads, EditsKeepTheirLimits) {
  struct Case {
    void (TChildForm::*handler)(const std::string&);
    std::string TChildControls::*field;
    const char* typed;
    const char* kept;
  };
  const Case cases[] = {
      {&TChildForm::LblEdMinGruppAvstKeyPress, &TChildControls::LblEdMinGruppAvst, "45", "30"},
      {&TChildForm::LblEdMinGruppAvstKeyPress, &TChildControls::LblEdMinGruppAvst, "", "7"},
      {&TChildForm::LblEdMinGruppAvstKeyPress, &TChildControls::LblEdMinGruppAvst, "0", "1"},
      {&TChildForm::LblEdStamAvstKeyPress, &TChildControls::LblEdStamAvst, "", "12"},
      {&TChildForm::LblEdStamAvstKeyPress, &TChildControls::LblEdStamAvst, "8", "8"},
      {&TChildForm::LblEdMaxGruppAvstKeyPress, &TChildControls::LblEdMaxGruppAvst, "", "20"},
      {&TChildForm::LblEdMaxGruppAvstKeyPress, &TChildControls::LblEdMaxGruppAvst, "x", "20"},
      {&TChildForm::edKranvinkelStickvagarKeyPress, &TChildControls::edKranvinkelStickvagar, "", "30"},
      {&TChildForm::lblEdStickvagsbreddKeyPress, &TChildControls::lblEdStickvagsbredd, "4,5", "4.5"},
      {&TChildForm::lblEdStickvagsbreddKeyPress, &TChildControls::lblEdStickvagsbredd, "bred", "4.3"},
      {&TChildForm::lblEdStickvagsbreddKeyPress, &TChildControls::lblEdStickvagsbredd, "-3", "4.3"},
  };
  stem(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    w->stripRoads.LblStickvagsareal.clear();
    (w.get()->*c.handler)(c.typed);
    EXPECT_EQ(w->controls.*c.field, c.kept);
    EXPECT_FALSE(w->stripRoads.LblStickvagsareal.empty());  // the detection reran
  }
  w->lblEdStickvagsbreddKeyPress("4,5");
  EXPECT_EQ(w->stripRoads.stickvagsbredd, 4.5);
  EXPECT_EQ(w->stripRoads.stripRoadPens.serStickvagar, 4.5);
  EXPECT_EQ(w->series[Layer::serGrupper].items.at(0).x2, 4.5 / 4);
  EXPECT_EQ(penPixels(4.5, 2), 9);
  EXPECT_EQ(penPixels(1, 0.1), 1);
}

TEST_F(StripRoads, ReplayShowsTheRoadUpToAMarker) {
  w->controls.LblEdStamAvst = "5";
  line(0, 0, 20, 10);
  stem(0, 45);  // 25 m on: not linked
  detect();
  EXPECT_EQ(w->stripRoads.TrackBarStickvagarMax, 3);
  EXPECT_TRUE(w->stripRoads.TrackBarStickvagarVisible);
  EXPECT_EQ(w->controls.TrackBarStickvagar, 3);

  w->TrackBarStickvagarChange(1);
  const auto& route = w->series[Layer::SerRutt].items;
  ASSERT_EQ(route.size(), 2u);
  EXPECT_EQ(route[0].colour, (RGB{0, 128, 0}));
  EXPECT_EQ(route[0].x, E0);
  EXPECT_EQ(route[0].x2, E0 + 10);
  EXPECT_EQ(route[1].colour, (RGB{255, 0, 0}));
  EXPECT_EQ(route[1].x, route[1].x2);
  EXPECT_EQ(route[1].label, "10 m");
  const auto& markers = w->series[Layer::serGrupper].items;
  EXPECT_EQ(markers[1].x2, 4.3 / 2);
  EXPECT_EQ(markers[2].x2, 4.3 / 4);  // lime, but beyond the position
  const auto& segments = w->series[Layer::serStickvagar].items;
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].colour, (RGB{192, 220, 192}));
  EXPECT_EQ(segments[1].colour, (RGB{255, 255, 255}));

  w->TrackBarStickvagarChange(3);  // the refused link is drawn red
  EXPECT_EQ(route.at(0).colour, (RGB{255, 0, 0}));
  EXPECT_EQ(route.at(1).label, "25 m");
  EXPECT_EQ(segments[1].colour, (RGB{192, 220, 192}));

  w->TrackBarStickvagarChange(0);
  EXPECT_TRUE(route.empty());
}

// PresentHpr detects the roads once, and only with all stems chosen.
TEST_F(StripRoads, PresentationDetectsOnceWithAllStemsChosen) {
  stem(0, 0);
  w->controls.rbAllaKranvinklarSv = false, w->controls.rbKranvinkelSv = true;
  w->PresentStickvagar();
  EXPECT_TRUE(w->stripRoads.LblStickvagsareal.empty());
  EXPECT_TRUE(w->controls.rbAllaKranvinklarSv);
  EXPECT_FALSE(w->controls.rbKranvinkelSv);
  w->PresentStickvagar();
  EXPECT_EQ(w->stripRoads.LblStickvagsareal, "Alla stickvägar: 0 m");
  stem(0, 30);
  w->PresentStickvagar();
  EXPECT_EQ(w->stripRoads.stemGroupArr.size(), 1u);  // the label is set: not run again
  EXPECT_TRUE(w->RitaStickvagarOnDemand());
  EXPECT_EQ(w->stripRoads.stemGroupArr.size(), 2u);
}

TEST_F(StripRoads, StripRoadControlsAreSetByName) {
  std::string message;
  TChildControls c;
  EXPECT_TRUE(c.set("LblEdMaxGruppAvst", "25", message));
  EXPECT_EQ(c.LblEdMaxGruppAvst, "25");
  EXPECT_TRUE(c.set("RBBransleSv", "1", message));
  EXPECT_TRUE(c.RBBransleSv);
  EXPECT_FALSE(c.rbAllaKranvinklarSv);
  EXPECT_FALSE(c.set("rbKranvinkelSv", "maybe", message));
}

}  // namespace
}  // namespace quorvik
