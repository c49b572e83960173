// The strip road tab's handlers over a workspace: the edits' limits, the
// replay selector, the presentation's one detection and the controls set by
// name. The detection itself is tested through its inputs record in
// analysis/striproads/test_detectstriproads.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

// Tests the strip road tab's handlers on a workspace. Each edit handler clamps or defaults its
// text and reruns the detection. The track bar replays the detected route up to a chosen marker.
// Presenting the tab detects only once and only with all crane angles chosen, and controls can be
// set by name. The fixture places stems at metre offsets from a fixed corner, widening the
// workspace's bounds as it goes.
constexpr int N0 = 6400000, E0 = 500000;  // a corner of the stand

class StripRoads : public ::testing::Test {
 protected:
  testing::WorkspaceFixture fx;
  // fx is declared first, so it is built before this initializer calls it; members are initialised
  // in declaration order.
  std::unique_ptr<TChildForm> w = fx.workspace();

  // A felled stem whose machine stood `north`, `east` metres from the corner.
  void stem(int north, int east, int craneAngle = 0, int bioAdapt = 0) {
    TypeDefs::TStem s;
    // RT90X carries the northing and RT90Y the easting, while groupAt matches a group's X to the
    // easting and Y to the northing.
    s.stemCoord.RT90X = N0 + north;
    s.stemCoord.RT90Y = E0 + east;
    s.stemCoord.craneAngle = craneAngle;
    s.bioAdapt = bioAdapt;
    w->stems.push_back(s);
    // Bounds grow with each stem, so they always enclose every stem added so far.
    w->minX = std::min(w->minX, N0 + north), w->maxX = std::max(w->maxX, N0 + north);
    w->minY = std::min(w->minY, E0 + east), w->maxY = std::max(w->maxY, E0 + east);
    // lastReady becomes the newest stem's index, so after four stems it is 3.
    w->lastReady = static_cast<int>(w->stems.size()) - 1;
  }
  // Stems along the easting every `step` metres, from `from` to `to`.
  void line(int north, int from, int to, int step) {
    // The sign of step picks the comparison, so a negative step walks downward. line(0, 0, 20, 10)
    // gives eastings 0, 10 and 20; a zero step adds nothing.
    for (int e = from; step > 0 ? e <= to : e >= to; e += step) stem(north, e);
  }
  // Runs the detection through the stem-distance edit's handler, re-entering that edit's current
  // text unchanged.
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
    // Clearing the area label first means a non-empty label afterwards proves this handler reran
    // the detection.
    w->stripRoads.LblStickvagsareal.clear();
    (w.get()->*c.handler)(c.typed);
    EXPECT_EQ(w->controls.*c.field, c.kept);
    EXPECT_FALSE(w->stripRoads.LblStickvagsareal.empty());  // the detection reran
  }
  w->lblEdStickvagsbreddKeyPress("4,5");
  EXPECT_EQ(w->stripRoads.stickvagsbredd, 4.5);
  EXPECT_EQ(w->stripRoads.stripRoadPens.serStickvagar, 4.5);
  // After the width edit, the first group marker's width is a quarter of the road width.
  EXPECT_EQ(w->series[Layer::serGrupper].items.at(0).x2, 4.5 / 4);
  EXPECT_EQ(penPixels(4.5, 2), 9);
  EXPECT_EQ(penPixels(1, 0.1), 1);
}

TEST_F(StripRoads, ReplayShowsTheRoadUpToAMarker) {
  w->controls.LblEdStamAvst = "5";
  line(0, 0, 20, 10);
  // Stems 10 m apart link under the limits; this stem is 25 m past the last, which the test
  // expects to be refused.
  stem(0, 45);  // 25 m on: not linked
  detect();
  EXPECT_EQ(w->stripRoads.TrackBarStickvagarMax, 3);
  EXPECT_TRUE(w->stripRoads.TrackBarStickvagarVisible);
  EXPECT_EQ(w->controls.TrackBarStickvagar, 3);

  // Position 1 draws a green segment from easting 0 to 10 and a zero-length red tick labelled with
  // the 10 m step.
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

  // At the last position the route's first item is the red refused link, labelled with its 25 m
  // length.
  w->TrackBarStickvagarChange(3);  // the refused link is drawn red
  EXPECT_EQ(route.at(0).colour, (RGB{255, 0, 0}));
  EXPECT_EQ(route.at(1).label, "25 m");
  EXPECT_EQ(segments[1].colour, (RGB{192, 220, 192}));

  // Position 0 clears the route entirely.
  w->TrackBarStickvagarChange(0);
  EXPECT_TRUE(route.empty());
}

// PresentHpr detects the roads once, and only with all stems chosen.
TEST_F(StripRoads, PresentationDetectsOnceWithAllStemsChosen) {
  stem(0, 0);
  // The comma operator sets both radio buttons in one statement.
  w->controls.rbAllaKranvinklarSv = false, w->controls.rbKranvinkelSv = true;
  // With one crane angle chosen, this call only switches the choice back to all angles; the empty
  // label shows no detection ran.
  w->PresentStripRoads();
  EXPECT_TRUE(w->stripRoads.LblStickvagsareal.empty());
  EXPECT_TRUE(w->controls.rbAllaKranvinklarSv);
  EXPECT_FALSE(w->controls.rbKranvinkelSv);
  w->PresentStripRoads();
  EXPECT_EQ(w->stripRoads.LblStickvagsareal, "Alla stickvägar: 0 m");
  stem(0, 30);
  w->PresentStripRoads();
  // A stem added after detection leaves the groups unchanged, because the set label blocks a
  // rerun.
  EXPECT_EQ(w->stripRoads.stemGroupArr.size(), 1u);  // the label is set: not run again
  EXPECT_TRUE(w->detectStripRoadsOnDemand());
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
  // Text that is not a usable boolean is refused, so set returns false.
  EXPECT_FALSE(c.set("rbKranvinkelSv", "maybe", message));
}

}  // namespace
}  // namespace quorvik
