#pragma once
// Which trees within the crane's reach the operator takes: thinning from
// below towards a target grade (share of the sub-stand's basal area removed,
// strip roads included) and thinning quotient (quadratic mean diameter of
// the trees taken between the roads over that of the reachable trees there
// before; the road trees are a random sample and would pull any quotient
// over the whole stand towards 1).
#include <array>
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

// The thinning template of the program's default settings at a sub-stand:
// the band its part for the dominant species accepts after a thinning, at
// the sub-stand's dominant height.
struct TemplateBand {
  char species = 'T';           // 'T' pine, 'G' spruce, 'B' broadleaf, as the analysis names them
  double lower = 0, upper = 0;  // m2/ha: below lower too hard, above upper too light
  double line() const { return (lower + upper) / 2; }  // the line after thinning
};

// The basal area at which a stand is due for thinning, over the template's
// line after thinning: the strip roads alone take 15 to 19 % of the basal
// area, so a stand has to stand some 40 % above the line before a harvester
// can thin it to the line with a selection between the roads (a grade of
// 30 %, roads included, a usual first thinning), and before a light
// thinning can leave it above the template's band at all.
inline constexpr double kThinNowOverLine = 1 / 0.7;
// Stands due for thinning lie between the thin-now line and this share
// above it (drawn uniformly): the spread of stands in the year they are
// thinned, from those just due to those a few years late.
inline constexpr double kAboveThinNowMax = 0.25;

// The dominant species letter from volumes by species (pine, spruce, birch,
// contorta, other broadleaf): broadleaf when birch and other broadleaf hold
// more than half, spruce when spruce outweighs pine and contorta, else pine.
char dominantSpecies(const std::array<double, kSpecies>& volume);
// The dominant species of a sub-stand's trees before the thinning (volume
// as basal area x height).
char standSpecies(const ObjectModel& obj, std::size_t stand);
// The template's band for a dominant species at dominant height H and site index SI.
TemplateBand templateBand(double H, char species, double siteIndex);
// The template's band of a sub-stand.
TemplateBand templateBand(const ObjectModel& obj, std::size_t stand);
// The remaining basal area (m2/ha) the grade aim leaves the sub-stand; below 0 with a fixed share.
double aimedBasalArea(const ObjectModel& obj, std::size_t stand, const SimOptions& o);
// What the template says of a sub-stand left with `remaining` m2/ha.
const char* templateJudgement(const ObjectModel& obj, std::size_t stand, double remaining);
// The share of basal area a sub-stand loses: the fixed grade, or down to the aimed basal area.
double standGrade(const ObjectModel& obj, std::size_t stand, const SimOptions& o);

// One rule per sub-stand, chosen so that the expected grade and quotient
// meet the targets as closely as the reachable trees allow.
std::vector<SelectionRule> solveSelection(const ObjectModel& obj, const SimOptions& o);

// Marks the removed trees: every road tree, and reachable trees by chance.
void decideRemovals(ObjectModel& obj, const std::vector<SelectionRule>& rules, Rng& rng);

}  // namespace standsim
