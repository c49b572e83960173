#pragma once
// The ground truth of a run as JSON (truth.json): the stands before and
// after, what was removed, the strip roads, the faults and every stem.
#include <string>

#include "model.h"

namespace standsim {

// Stand figures, per hectare and in all.
struct StandFigures {
  double stems = 0;        // trees
  double basalArea = 0;    // m2
  double m3sub = 0;        // m3 under bark, as bucked
  double heightWeighted = 0;  // sum of basal area x height
  double diameterWeighted = 0;  // sum of basal area x DBH (mm)
  void add(const Tree& t);
};

std::string truthJson(const SimResult& r);

}  // namespace standsim
