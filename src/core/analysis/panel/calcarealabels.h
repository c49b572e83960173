#pragma once
// The text layers of the calculation areas on the map: at each described
// area's centre its figure in the map's unit (SerPrognosText), its thinning
// grade (SerGallringsstyrkaText), its age (SerGmallText) and its site index
// (SerSIText); and the figure of the area holding the current stem's square
// (LblPrognosAktuell).
#include <string>
#include <vector>

#include "analysis/calcareas/calcareas.h"
#include "analysis/controls.h"
#include "layers/series.h"

namespace quorvik {

struct TCalcAreaLabelInputs {
  const std::vector<TypeDefs::TCluster>& clusters;
  bool summaryLast = false;  // the last cluster is the summary entry (not labelled)
  const TAreaGrid& grid;     // where the grid lies: the areas' centres
  int currentCluster = -1, currentSubCluster = -1;  // the area of the current stem's square
  const TChildControls& controls;
};

struct TCalcAreaLabels {
  std::string LblPrognosAktuell = "---";
  std::string LblPrognosTotal = "---";
};

// Clears and fills the four text layers; returns the two labels.
TCalcAreaLabels labelCalculationAreas(const TCalcAreaLabelInputs& in, TSeriesSet& series);

// The figure of one calculation area in the map's unit and view, as the map
// labels it (empty: no figure for that combination), and the same with its unit.
struct TCalcAreaFigure {
  std::string label;
  std::string withUnit;
};
TCalcAreaFigure calcAreaFigure(const TypeDefs::TSubCluster& a, const TChildControls& controls);

}  // namespace quorvik
