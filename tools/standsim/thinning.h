#pragma once
// Which trees within the crane's reach the operator takes: thinning from
// below towards a target grade (share of the sub-stand's basal area removed,
// strip roads included) and thinning quotient (quadratic mean diameter of
// the trees taken between the roads over that of the reachable trees there
// before; the road trees are a random sample and would pull any quotient
// over the whole stand towards 1).
#include <vector>

#include "model.h"
#include "random.h"

namespace standsim {

// Removal probability of a reachable tree outside the roads:
// 1 / (1 + exp(k (d / dq - c))), d the tree's DBH and dq the stand's
// quadratic mean diameter before thinning.
struct SelectionRule {
  double k = 1, c = 0, dq = 1;
  bool none = false;  // the roads alone reach the grade
  bool all = false;   // every reachable tree is needed
  double probability(double dbh) const;
};

// The remaining basal area (m2/ha) the thinning template's line gives a
// sub-stand at its dominant height: the pine line 0.7955 H + 4.60431, the
// spruce line 1.095 H + 0.93604 where spruce outweighs pine (or pine leads
// below 17 m), lowered by 2.5 x the broadleaf share in a broadleaf stand.
// Species shares by basal area of the sub-stand's trees.
double templateBasalArea(const ObjectModel& obj, std::size_t stand);
// The same line for dominant height H and the whole-percent basal-area
// shares of pine (contorta included) and spruce.
double templateLine(double H, double pinePercent, double sprucePercent);
// The share of basal area a sub-stand loses: the fixed grade, or down to the template line.
double standGrade(const ObjectModel& obj, std::size_t stand, const SimOptions& o);

// One rule per sub-stand, chosen so that the expected grade and quotient
// meet the targets as closely as the reachable trees allow.
std::vector<SelectionRule> solveSelection(const ObjectModel& obj, const SimOptions& o);

// Marks the removed trees: every road tree, and reachable trees by chance.
void decideRemovals(ObjectModel& obj, const std::vector<SelectionRule>& rules, Rng& rng);

}  // namespace standsim
