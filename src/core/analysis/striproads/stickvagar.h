#pragma once
// Strip roads reconstructed from the harvest positions: the stem groups (the
// machine's stops), the links between them and what the density along the
// roads later adds to each group.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace quorvik
