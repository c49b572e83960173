#pragma once
// The surroundings of the density along strip roads without a workspace:
// one described cluster of calculation areas laid side by side on a grid of
// 13 m squares, stem groups and links placed by hand, and the stems felled
// at them, handed to computeStripRoadDensity through its inputs record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/area/areagrid.h"
#include "analysis/calcareas/calcareas.h"
#include "analysis/controls.h"
#include "analysis/striproads/stickvagar.h"
#include "analysis/striproads/tathet.h"
#include "harvest/typedefs.h"
#include "layers/series.h"

namespace quorvik::testing {

struct DensityObject {
  static constexpr int N0 = 6400000, E0 = 500000;  // a corner of the stand

  std::vector<TypeDefs::TStem> stems;
  std::vector<TypeDefs::TCluster> clusters;
  TSeriesSet series;
  TChildControls controls;
  TAreaGrid areaGrid;
  std::string Manufacturer;
  std::string Label46, Label47;
  int Label47Width = 0;
  std::vector<std::string> messages;
  TStripRoadState stripRoads;
  TDensityState density;

  DensityObject() { areaGrid.setOrigin(E0, N0); }

  TDensityInputs inputs() {
    return TDensityInputs{.stems = stems,
                          .clusters = clusters,
                          .series = series,
                          .controls = controls,
                          .areaGrid = areaGrid,
                          .manufacturer = Manufacturer,
                          .defaults = TDensityDefaults{},
                          .Label46 = Label46,
                          .Label47 = Label47,
                          .Label47Width = Label47Width,
                          .showMessage = [this](const std::string& text) { messages.push_back(text); }};
  }
  void run() { computeStripRoadDensity(density, stripRoads, inputs()); }

  // One described cluster of `count` calculation areas side by side along the
  // easting (area k covers squares k*4 .. k*4+3, 4 squares along the
  // northing, every square harvested), and the summary cluster after it.
  void areas(int count) {
    areaGrid.assign(count * 4, 4);
    TypeDefs::TCluster c;
    c.uttBeskr = true;
    c.subClusters.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
      auto& a = c.subClusters[static_cast<std::size_t>(k)];
      a.area = 0.27;
      a.xMid = k * 4 + 1, a.ymid = 1;
      for (int i = k * 4; i < k * 4 + 4; ++i)
        for (int j = 0; j < 4; ++j) {
          auto& sq = areaGrid.at(i, j);
          sq.area = 1, sq.clusterIndex = 0, sq.subClusterIndex = k;
        }
    }
    clusters = {c, TypeDefs::TCluster{}};
    clusters.back().subClusters.resize(1);
  }
  // A stop at (east, north) metres from the corner; returns its index.
  int group(int east, int north = 6) {
    TypeDefs::TStemGroup g;
    g.X = E0 + east, g.Y = N0 + north;
    stripRoads.stemGroupArr.push_back(g);
    return static_cast<int>(stripRoads.stemGroupArr.size()) - 1;
  }
  // A link of `length` metres between two groups, recorded on both.
  void link(int a, int b, double length) {
    stripRoads.stemGroupArr[static_cast<std::size_t>(a)].connGroups.emplace_back(b, length);
    stripRoads.stemGroupArr[static_cast<std::size_t>(b)].connGroups.emplace_back(a, length);
  }
  // A stem of group g felled at `craneAngle`, in the described cluster.
  void stem(int g, int dbh, int craneAngle = 0, int species = 1, int bioAdapt = 0) {
    TypeDefs::TStem s;
    const auto& grp = stripRoads.stemGroupArr[static_cast<std::size_t>(g)];
    s.stemCoord.RT90X = grp.Y, s.stemCoord.RT90Y = grp.X;
    s.stemCoord.craneAngle = craneAngle;
    s.dbh = dbh, s.trslFS = static_cast<std::uint8_t>(species), s.bioAdapt = bioAdapt;
    s.stemGr = g, s.cluster = 0;
    stems.push_back(s);
  }
};

}  // namespace quorvik::testing
