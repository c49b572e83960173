#pragma once
// Draws map layers as an SVG picture: metres in the installation's grid,
// easting to the right and northing up, with a scale bar and a legend.
// It draws what the layers hold and computes nothing.
#include <string>
#include <vector>

#include "layers/series.h"

namespace quorvik {

struct SvgMapOptions {
  int width = 1000;           // pixels of the map area
  std::string title;          // shown above the map
  std::vector<std::string> layers;  // series names to draw; empty: every active series
};

// The SVG document. Series named in options.layers that do not exist or are
// empty are listed in `missing` (when given) and drawn as nothing.
std::string renderSvgMap(const TSeriesSet& series, const SvgMapOptions& options,
                         std::vector<std::string>* missing = nullptr);

}  // namespace quorvik
