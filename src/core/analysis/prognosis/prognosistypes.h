#pragma once
// Records of the prognosis of the remaining stand: the thinning-template
// chart (ChartGmall) as data the desktop program draws. The stand tables
// before and after the thinning are a calculation area's
// (analysis/calcareas/calcareas.h).
#include <climits>
#include <optional>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "harvest/species.h"
#include "layers/layerid.h"

namespace quorvik {

// The thinning-template chart of the key-figure panel. Its series live in
// the workspace's series set (view "ChartGmall"); the chart keeps their
// names in creation order with their tag (1: bands and points, removed for
// every further area of one panel refresh; 0: the arrows, kept).
struct TTemplateChart {
  bool visible = false;
  std::string title;
  int titleFontSize = 8;
  RGB titleColour{0, 0, 0};
  bool titleOutline = false;
  RGB titleOutlineColour{0, 0, 0};
  int titleOutlineWidth = 0;
  std::string leftAxisTitle;
  double leftAxisMaximum = 0, leftAxisIncrement = 0;
  std::string bottomAxisTitle;
  double bottomAxisMinimum = 0, bottomAxisMaximum = 0;
  std::string topAxisTitle;
  std::vector<std::pair<TLayerKey, int>> seriesTags;  // series, tag
};

// What one refresh of the key-figure panel carries from one drawn
// calculation area to the next.
struct TTemplateChartState {
  bool first = true;       // true at the start of every panel refresh
  int heightMax = 0;       // running maximum of the height axis, m
  int heightMin = INT_MAX; // running minimum
  std::vector<TLayerKey> bandSeries;       // the band series the first call created, in order
  std::optional<TLayerKey> pointSeries;  // the point series of the first call
  std::optional<TLayerKey> arrowSeries;  // the arrow series of the first call
};

}  // namespace quorvik
