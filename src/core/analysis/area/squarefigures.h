#pragma once
// The smoothed per-hectare figures (utjAntalHa, utjGy, utjM3fubHa,
// utjM3skHa) of every harvested grid square: the stems, basal area and
// volumes of the square and its harvested neighbours (the 3 x 3 block
// around it) over their harvested area, as the Forestand document gives
// them per square.
#include "analysis/area/areagrid.h"

namespace quorvik {

void smoothSquareFigures(TAreaGrid& areaGrid);

}  // namespace quorvik
