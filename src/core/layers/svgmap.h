#pragma once
// Draws map layers as an SVG picture: metres in the installation's grid,
// easting to the right and northing up, with a scale bar and a legend.
// It draws what the layers hold and computes nothing.
#include <optional>
#include <string>
#include <vector>

#include "layers/series.h"

namespace quorvik {

// A georeferenced JPEG drawn under the layers, embedded in the document.
struct SvgBackgroundImage {
  std::string jpeg;            // the JPEG file's bytes
  int width = 0, height = 0;   // pixels
  // Pixel (u, v) lies at easting c + a u + b v and northing f + d u + e v (a world file's terms).
  double a = 0, d = 0, b = 0, e = 0, c = 0, f = 0;
};

struct SvgMapOptions {
  int width = 1000;           // pixels of the map area
  std::string title;          // shown above the map
  std::vector<std::string> layers;  // series names to draw; empty: every active series
  // Drawn under the layers, clipped to the map; the map spans it only
  // where a layer does (the image's corner layer).
  std::optional<SvgBackgroundImage> background;
};

// The SVG document. Series named in options.layers that do not exist or are
// empty are listed in `missing` (when given) and drawn as nothing.
std::string renderSvgMap(const TSeriesSet& series, const SvgMapOptions& options,
                         std::vector<std::string>* missing = nullptr);

}  // namespace quorvik
