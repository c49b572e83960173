#pragma once
// The per-square figure layers of the map and the running removal around the
// current stem: the actual figure of every harvested square
// (SerFaktiskaSiffror), its figure smoothed over the 3 x 3 squares around it
// (SerUtjamnadeSiffror), and the removal of the smallest window of squares
// around the current stem's square that covers at least 0.1 ha within 60 m
// (serBerUnderlag, lblLopandeUttag). All in the unit the user chose.
#include <string>

#include "analysis/area/areagrid.h"
#include "analysis/controls.h"
#include "layers/series.h"

namespace quorvik {

// The grid, with its placement, and the current stem's square (xKey, yKey).
struct TFigureGrid {
  const TAreaGrid& grid;
  int xKey = 0, yKey = 0;
};

// Fills the actual and smoothed figure layers (both square symbols labelled
// with whole numbers) and keeps every square's smoothed sum in its utjUttag.
void drawFigureLayers(TAreaGrid& grid, const TFigureGrid& g, const TChildControls& controls, TSeries& actual,
                      TSeries& smoothed);

// The (2f + 1) x (2f + 1) window of squares centred on square (i, j): fills
// `window` with its harvested squares (the centre olive, the others yellow,
// each labelled with its figure), and gives its area (ha) and its text.
struct TRunningRemoval {
  double area = 0;
  std::string text;
};
TRunningRemoval runningRemoval(const TFigureGrid& g, const TChildControls& controls, int i, int j, int f,
                               TSeries& window);

// The running removal's label around the current stem: the smallest window
// reaching 0.1 ha whose side stays under 60 m, or "---" (and an empty
// window layer) when none does. Empty for an empty grid.
std::string runningRemovalLabel(const TFigureGrid& g, const TChildControls& controls, TSeries& window);

}  // namespace quorvik
