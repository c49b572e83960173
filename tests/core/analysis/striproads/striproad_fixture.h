#pragma once
// The surroundings of one strip road detection without a workspace: stems
// placed by hand in metres from a corner of the stand, their extent, the
// map layers, the controls and the state the detection keeps, handed to
// detectStripRoads through its inputs record.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "analysis/controls.h"
#include "analysis/striproads/stickvagar.h"
#include "harvest/typedefs.h"
#include "layers/series.h"

namespace quorvik::testing {

struct StripRoadObject {
  static constexpr int N0 = 6400000, E0 = 500000;  // a corner of the stand

  std::vector<TypeDefs::TStem> stems;
  TSeriesSet series;
  TChildControls controls;
  TStripRoadState stripRoads;
  // The extent starts empty, as an object's does before its first stem.
  int minX = 10000000, maxX = 0, minY = 10000000, maxY = 0;
  bool kranvinkel = false;
  int lastReady = -1;
  double totAreal = 0;

  TStripRoadInputs inputs() {
    return TStripRoadInputs{.stems = stems,
                            .series = series,
                            .controls = controls,
                            .minX = minX,
                            .maxX = maxX,
                            .minY = minY,
                            .maxY = maxY,
                            .kranvinkel = kranvinkel,
                            .lastReady = lastReady,
                            .totAreal = totAreal,
                            .defaults = TStripRoadDefaults{}};
  }
  void detect() { detectStripRoads(stripRoads, inputs()); }

  // A felled stem whose machine stood `north`, `east` metres from the corner;
  // the extent grows to it and its crane position counts as computed.
  void stem(int north, int east, int craneAngle = 0, int bioAdapt = 0) {
    TypeDefs::TStem s;
    s.stemCoord.RT90X = N0 + north;
    s.stemCoord.RT90Y = E0 + east;
    s.stemCoord.craneAngle = craneAngle;
    s.bioAdapt = bioAdapt;
    stems.push_back(s);
    minX = std::min(minX, N0 + north), maxX = std::max(maxX, N0 + north);
    minY = std::min(minY, E0 + east), maxY = std::max(maxY, E0 + east);
    lastReady = static_cast<int>(stems.size()) - 1;
  }
  // Stems along the easting every `step` metres, from `from` to `to`.
  void line(int north, int from, int to, int step) {
    for (int e = from; step > 0 ? e <= to : e >= to; e += step) stem(north, e);
  }

  const TypeDefs::TStemGroup& group(int g) const { return stripRoads.stemGroupArr.at(static_cast<std::size_t>(g)); }
  // The group made at (north, east), -1 when none.
  int groupAt(int north, int east) const {
    for (std::size_t g = 0; g < stripRoads.stemGroupArr.size(); ++g)
      if (stripRoads.stemGroupArr[g].X == E0 + east && stripRoads.stemGroupArr[g].Y == N0 + north)
        return static_cast<int>(g);
    return -1;
  }
  // The items of a layer; none when the layer was never made.
  std::vector<TSeriesItem> items(Layer layer) const {
    const TSeries* s = series.find(layer);
    return s ? s->items : std::vector<TSeriesItem>{};
  }
  std::vector<std::string> markerLabels() const {
    std::vector<std::string> v;
    for (const auto& m : items(Layer::serGrupper)) v.push_back(m.label);
    return v;
  }
  // The groups that are stops, not intermediate points.
  int stops() const {
    return static_cast<int>(std::count_if(stripRoads.stemGroupArr.begin(), stripRoads.stemGroupArr.end(),
                                          [](const auto& g) { return !g.extraPoint; }));
  }
  int segments() const { return stripRoadSegmentCount(series); }
};

}  // namespace quorvik::testing
