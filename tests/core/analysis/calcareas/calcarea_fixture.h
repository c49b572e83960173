#pragma once
// A small area grid of harvested squares laid by hand, without a
// workspace, for the steps of the division into calculation areas: the
// clusters, the first calculation areas (one per square) and their summary.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/area/areagrid.h"
#include "analysis/calcareas/calcareas.h"
#include "harvest/typedefs.h"
#include "settings/tinst.h"

namespace quorvik::testing {

struct CalcAreaObject {
  TAreaGrid areaGrid;
  std::vector<TypeDefs::TStem> stems;
  std::vector<TypeDefs::TCluster> clusters;
  TypeDefs::TInst rules;  // the default rules: 50 stems for a dominant height, 100 for a prognosis
  bool uttBeskrivningar = false, kvarPrognoser = false;

  // A grid of rows x cols squares of squareSize metres.
  CalcAreaObject(int rows, int cols, int squareSize) {
    areaGrid.setSquareSize(squareSize);
    areaGrid.assign(rows, cols);
  }

  // A harvested square with `stems` stems, all of tree height `heightCm`.
  void square(int i, int j, int stems, int heightCm, std::uint8_t species = 1) {
    TypeDefs::TGridData& sq = areaGrid.at(i, j);
    sq.area = 1;
    sq.antal = stems;
    sq.numHeights = static_cast<std::uint8_t>(std::min(stems, 200));
    for (int k = 0; k < sq.numHeights; ++k) sq.heights[static_cast<std::size_t>(k)] = heightCm;
    sq.trslVolArr[0] = 0.1 * stems;
    sq.trslVolArr[species] = 0.1 * stems;
  }

  bool form() { return formClusters(areaGrid, stems, clusters, rules, uttBeskrivningar, kvarPrognoser); }
  void seed() { seedCalcAreas(areaGrid, clusters, rules); }
  void summarise() { summariseSubAreas(areaGrid, clusters, uttBeskrivningar, kvarPrognoser); }
};

}  // namespace quorvik::testing
