#pragma once
// Strip roads reconstructed from the harvest positions: the stem groups (the
// machine's stops), the links between them and what the density along the
// roads later adds to each group.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/controls.h"
#include "harvest/typedefs.h"
#include "layers/series.h"

namespace TypeDefs {

// One stop of the machine on a strip road, or an intermediate point inserted
// along a link between two stops.
struct TStemGroup {
  int X = 0;  // easting, m
  int Y = 0;  // northing, m
  int snappedTo = -1;  // a group this one coincides with; groups made by the detection keep -1
  // Links: (index of the linked group, the link's length in metres). A length
  // of 0 means no length is recorded for that link: a direct link made beside
  // a chain of intermediate points, or a link joining two road ends is
  // recorded with its length (the density walks only recorded lengths).
  std::vector<std::pair<double, double>> connGroups;
  int delstracka = -1;      // road label: the connected road the group belongs to; -1 without link
  bool extraPoint = false;  // an intermediate point along a link, not a stop
  // Written by the density along strip roads.
  std::array<std::array<double, 6>, 2> trslSvMSv{};
  int StN = 0;
  double sumLength = 0;
  double tathetGy = 0;
  int tathetSt = 0;
  std::vector<int> tathetGroupArr;
};

}  // namespace TypeDefs

namespace quorvik {

// The settings of one detection run, read from the strip road tab's edits.
struct TStripRoadSettings {
  int stemDist = 12;      // s: largest distance between stems of one group, m
  int minGroupDist = 7;   // d: snap radius, clearance of a link, cell of the group index, m
  int maxGroupDist = 20;  // D: largest distance between linked groups, m
  int craneWindow = 30;   // w: half-width of the crane-angle window, degrees
};

// Spacing of intermediate points along a link and snap radius towards the
// previous group, m.
inline constexpr int stripRoadPointSpacing = 4;
// Largest smallest-distance-between-roads the edit accepts, m.
inline constexpr int stripRoadMaxMinGroupDist = 30;

// Pen widths of the strip road map in metres on the map; a renderer turns
// them into pixels with penPixels.
struct TStripRoadPens {
  double serStickvagar = 4.3;  // the strip roads: as wide as the road
  double SerRutt = 1;          // the replay arrow
  double SerRuttHeadLength = 5;
  double SerRuttHeadWidth = 3;
};

// Pixels of a pen `metres` wide on an axis with `pixelsPerMetre`; at least 1.
int penPixels(double metres, double pixelsPerMetre);

// What the strip road stage keeps: the groups and links of the last
// detection, its results and the state of the strip road tab.
struct TStripRoadState {
  std::vector<TypeDefs::TStemGroup> stemGroupArr;  // in order of creation, intermediate points included
  int stopGroupCount = 0;       // groups made from runs of stems (stops), intermediate points excluded
  double stickvagslangd = 0;    // total strip road length, m
  double stickvagsbredd = 4.3;  // strip road width, m
  std::string modeText;         // "Alla stickvägar" or "Nya stickvägar", localised
  int sharePercent = 0;         // strip road share of the harvested area, %; 0 without area
  // The result labels of the strip road tab.
  std::string LblStickvagsareal;
  std::string LblSvNyckeltal;
  // The replay selector: its maximum (group markers - 1) and whether it is shown;
  // its position is the controls' TrackBarStickvagar.
  int TrackBarStickvagarMax = 0;
  bool TrackBarStickvagarVisible = false;
  bool PnlSvInstVisible = false;  // the distance settings, shown by the advanced-settings code
  TStripRoadPens stripRoadPens;
};

// The defaults an emptied distance edit gets back, m.
struct TStripRoadDefaults {
  int stemDist = 12;
  int minGroupDist = 7;
  int maxGroupDist = 20;
};

// What a detection reads from, and writes to, the rest of the object.
struct TStripRoadInputs {
  std::vector<TypeDefs::TStem>& stems;  // each stem's group (stemGr) is written
  TSeriesSet& series;                   // the strip road map's layers
  TChildControls& controls;             // the settings' edits and the replay selector
  int minX = 0, maxX = 0, minY = 0, maxY = 0;  // the stems' extent: X northing, Y easting, m
  bool kranvinkel = false;  // the stems carry boom angles
  int lastReady = -1;       // the last stem whose crane position is computed
  double totAreal = 0;      // harvested area, ha
  TStripRoadDefaults defaults;
};

// The settings of a run as the edits hold them, each brought within its
// limits and written back in that form.
TStripRoadSettings readStripRoadSettings(TChildControls& controls, const TStripRoadDefaults& defaults);
// Rebuilds the stem groups, their links, the segment list (layer
// serStickvagar), the total length and the two result texts from the stems
// and the settings.
void detectStripRoads(TStripRoadState& state, const TStripRoadInputs& in);
// The number of counted links (entries of the segment list).
int stripRoadSegmentCount(const TSeriesSet& series);
// The text a distance edit keeps after Enter: its own, or the default when left empty.
std::string stripRoadEditText(const std::string& text, int fallback);
// The text the width edit keeps after Enter: a number not below 0 ("," read
// as "."), or "4.3".
std::string stripRoadWidthText(const std::string& text);
// Reads the width edit into the state's width and sets the strip road map's pens.
void applyStripRoadWidth(TStripRoadState& state, const std::string& widthText);
// Replays the detection up to group marker `position` (the route layer SerRutt).
void replayStripRoads(const TStripRoadState& state, TSeriesSet& series, TChildControls& controls, int position);

}  // namespace quorvik
