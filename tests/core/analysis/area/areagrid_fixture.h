#pragma once
// The surroundings of the area grid stage without a workspace: stems placed
// by hand with the values a square sums, their extent, and the grid with its
// origin and square size, handed to buildAreaGrid through its inputs record
// and to the area shares.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/area/areagrid.h"
#include "analysis/controls.h"
#include "harvest/typedefs.h"
#include "layers/series.h"

namespace quorvik::testing {

// What one stem brings to its square.
struct StemValues {
  int dbh = 150;
  double m3sub = 0.1;
  double m3sk = 0.12;
  int trslFS = 2;
  bool topplos = false;
  int tradhojd = 1500;
  int diamLastCut = 60;
};

struct AreaGridObject {
  TAreaGrid areaGrid;
  TAreaGridState areaGridState;
  int xKey = 0, yKey = 0;
  std::vector<TypeDefs::TStem> stems;
  std::vector<int> newCoords;
  bool craneCoordinates = false;
  int lastReady = -1;
  // The extent starts empty, as an object's does before its first stem.
  int minX = 10000000, maxX = 0, minY = 10000000, maxY = 0;
  TChildControls controls;
  TSeriesSet series;

  TAreaGridInputs inputs() {
    return TAreaGridInputs{.grid = areaGrid,
                           .xKey = xKey,
                           .yKey = yKey,
                           .stems = stems,
                           .newCoords = newCoords,
                           .craneCoordinates = craneCoordinates,
                           .lastReady = lastReady,
                           .minX = minX,
                           .maxX = maxX,
                           .minY = minY,
                           .maxY = maxY};
  }
  // Builds the grid over the stems, or grows it and bins newCoords.
  bool build() { return buildAreaGrid(areaGridState, inputs()); }
  // The area share of every square and the layer of the shared squares.
  void shares() { updateAreaShares(areaGrid, controls, series); }

  // Appends a stem at a machine position; grows the extent unless told not to.
  int addStem(int northing, int easting, const StemValues& values = {}, bool growExtent = true) {
    TypeDefs::TStem s;
    s.stemCoord.RT90X = northing;
    s.stemCoord.RT90Y = easting;
    s.dbh = values.dbh;
    s.m3sub = values.m3sub;
    s.m3sk = values.m3sk;
    s.trslFS = static_cast<std::uint8_t>(values.trslFS);
    s.topplos = values.topplos;
    s.tradhojd = values.tradhojd;
    s.diamLastCut = values.diamLastCut;
    stems.push_back(s);
    if (growExtent) {
      minX = std::min(minX, northing);
      maxX = std::max(maxX, northing);
      minY = std::min(minY, easting);
      maxY = std::max(maxY, easting);
    }
    return static_cast<int>(stems.size()) - 1;
  }

  // Stems binned in the whole grid.
  int binned() const {
    int n = 0;
    for (const auto& c : areaGrid.cells()) n += c.antal;
    return n;
  }
};

}  // namespace quorvik::testing
