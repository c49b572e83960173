#pragma once
// The surroundings of the area grid stage without a workspace: stems placed
// by hand with the values a square sums, their extent, and the grid with its
// origin and square size, handed to buildAreaGrid through its inputs record
// and to the area shares; and the pattern layout of stems the area grid's
// tests share, over this object or over a workspace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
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

// Appends a stem at a machine position to an object with stems and their
// extent (a workspace, or the AreaGridObject below); grows the extent
// unless told not to. The stem's index.
template <class Object>
int placeStem(Object& o, int northing, int easting, const StemValues& values = {}, bool growExtent = true) {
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
  o.stems.push_back(s);
  if (growExtent) {
    o.minX = std::min(o.minX, northing);
    o.maxX = std::max(o.maxX, northing);
    o.minY = std::min(o.minY, easting);
    o.maxY = std::max(o.maxY, easting);
  }
  return static_cast<int>(o.stems.size()) - 1;
}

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
    return placeStem(*this, northing, easting, values, growExtent);
  }

  // Stems binned in the whole grid.
  int binned() const {
    int n = 0;
    for (const auto& c : areaGrid.cells()) n += c.antal;
    return n;
  }
};

// Stems laid out by a pattern of cells of G metres from (E0, N0), and the
// grid's squares found again by pattern cell. `Fixture` holds the object in
// `w` (a pointer to anything with the area grid, the stems, their extent
// and the layers) and builds its grid in buildGrid(); both public.
template <class Fixture>
class AreaPatternTest : public ::testing::Test {
 protected:
  static constexpr int E0 = 500000;   // easting of the test stands
  static constexpr int N0 = 6500000;  // northing: south of both seed-tree latitude limits
  static constexpr int G = 13;

  int addStem(int northing, int easting, const StemValues& values = {}, bool growExtent = true) {
    return placeStem(*self().w, northing, easting, values, growExtent);
  }

  // Position of pattern cell (column i along easting, row j along northing).
  static int eastingOf(int i) { return E0 + i * G + G / 2; }
  static int northingOf(int j) { return N0 + j * G + G / 2; }

  // Lays out stems by a pattern: row j of `rows` holds the cells along the
  // easting; '.' is empty, a digit that many stems, 'a'.. 'z' 10..35 stems.
  // `species`, when given, names the species class per stem in order of
  // appearance ('P' pine, 'G' spruce). Builds the grid.
  void layout(const std::vector<std::string>& rows, const StemValues& values = {}, const std::string& species = "") {
    std::size_t next = 0;
    for (int j = 0; j < static_cast<int>(rows.size()); ++j)
      for (int i = 0; i < static_cast<int>(rows[static_cast<std::size_t>(j)].size()); ++i) {
        char c = rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
        int count = c >= '1' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? 10 + (c - 'a') : 0;
        for (int k = 0; k < count; ++k) {
          StemValues s = values;
          if (next < species.size()) s.trslFS = species[next++] == 'P' ? 1 : 2;
          addStem(northingOf(j), eastingOf(i), s);
        }
      }
    self().buildGrid();
  }

  // The grid index of pattern cell (i, j).
  int gi(int i) { return (eastingOf(i) - grid().originEasting()) / grid().squareSize(); }
  int gj(int j) { return (northingOf(j) - grid().originNorthing()) / grid().squareSize(); }
  TypeDefs::TGridData& cell(int i, int j) { return grid().at(gi(i), gj(j)); }

  // The grid layer's square at pattern cell (i, j), or nullptr.
  const TSeriesItem* square(int i, int j) {
    const TSeries* layer = self().w->series.find(Layer::serArealrutor);
    if (!layer) return nullptr;
    const double x = grid().originEasting() + (gi(i) + 0.5) * grid().squareSize();
    const double y = grid().originNorthing() + (gj(j) + 0.5) * grid().squareSize();
    for (const TSeriesItem& item : layer->items)
      if (item.x == x && item.y == y) return &item;
    return nullptr;
  }

 private:
  Fixture& self() { return static_cast<Fixture&>(*this); }
  TAreaGrid& grid() { return self().w->areaGrid; }
};

}  // namespace quorvik::testing
