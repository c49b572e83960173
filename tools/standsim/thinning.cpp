/*
 * Chooses which trees a thinning removes in each sub-stand and what the thinning template makes of
 * the result. solveSelection sorts each sub-stand's reachable non-road trees into 2 mm diameter
 * classes. It then fits a logistic rule by nested bisection, so that the expected removed basal
 * area meets the grade (road trees counted first) and the expected count meets the thinning
 * quotient. decideRemovals then draws each tree against its sub-stand's rule, so the trees' stand,
 * road, spot and dbh must already be set. The template helpers turn a grade aim into a share via
 * the settings' template curves.
 */
#include "thinning.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/prognosis/templateverdict.h"
#include "settings/settingsdocument.h"

namespace standsim {

double SelectionRule::probability(double dbh) const {
  if (none) return 0;
  if (all) return 1;
  // Falls with relative diameter; c is the dbh/dq where the chance is one half. Example: k = 10, c
  // = 0.9, a tree at dq gets 1 / (1 + e^1) ≈ 0.27.
  return 1.0 / (1.0 + std::exp(k * (dbh / dq - c)));
}

namespace {

struct DiameterClass {
  double d = 0;   // mean diameter of the class, mm
  double n = 0;   // trees
  double g = 0;   // sum of squared diameters (basal area up to a constant)
};

struct Expectation {
  double n = 0, g = 0;
};

Expectation expected(const std::vector<DiameterClass>& classes, const SelectionRule& r) {
  Expectation e;
  for (const auto& c : classes) {
    double p = r.probability(c.d);
    e.n += p * c.n;
    e.g += p * c.g;
  }
  return e;
}

// The c that removes basal area g from the classes with selectivity k.
double solveOffset(const std::vector<DiameterClass>& classes, SelectionRule r, double g) {
  // Expected basal area grows with c, so falling short raises lo; 32 halvings of the 80-wide
  // interval leave about 2e-8.
  double lo = -40, hi = 40;
  for (int i = 0; i < 32; ++i) {
    r.c = (lo + hi) / 2;
    (expected(classes, r).g < g ? lo : hi) = r.c;
  }
  return (lo + hi) / 2;
}

}  // namespace

char dominantSpecies(const std::array<double, kSpecies>& v) {
  const double all = v[0] + v[1] + v[2] + v[3] + v[4];
  if (all / 2 < v[2] + v[4]) return 'B';
  if (v[1] > v[0] + v[3]) return 'G';
  return 'T';
}

char standSpecies(const ObjectModel& obj, std::size_t stand) {
  std::array<double, kSpecies> v{};
  for (const auto& t : obj.trees)
    if (t.stand == stand) v[t.species] += t.dbh * t.dbh * t.height;
  return dominantSpecies(v);
}

TemplateBand templateBand(double H, char species, double siteIndex) {
  TemplateBand b;
  b.species = species;
  const auto curves = quorvik::verdict::templateCurves(quorvik::defaultInst(), "", species,
                                                       static_cast<int>(std::lround(siteIndex)), H);
  // With fewer than two curves the band stays 0..0 and its line is 0.
  if (curves.size() >= 2) {
    b.lower = curves[curves.size() - 2];
    b.upper = curves.back();
  }
  return b;
}

TemplateBand templateBand(const ObjectModel& obj, std::size_t stand) {
  const StandSpec& spec = obj.stands[stand].spec;
  return templateBand(spec.dominantHeight, standSpecies(obj, stand), spec.siteIndex);
}

double aimedBasalArea(const ObjectModel& obj, std::size_t stand, const SimOptions& o) {
  const double offset = obj.stands[stand].aimOffset;
  switch (o.gradeAim) {
    case GradeAim::Template: return templateBand(obj, stand).line() + offset;
    case GradeAim::Heavy: return templateBand(obj, stand).lower - offset;
    case GradeAim::Light: return templateBand(obj, stand).upper + offset;
    // A fixed share gives -1, which standGrade never uses because it returns o.grade first.
    default: return -1;
  }
}

const char* templateJudgement(const ObjectModel& obj, std::size_t stand, double remaining) {
  const StandSpec& spec = obj.stands[stand].spec;
  const auto curves = quorvik::verdict::templateCurves(quorvik::defaultInst(), "", standSpecies(obj, stand),
                                                       static_cast<int>(std::lround(spec.siteIndex)),
                                                       spec.dominantHeight);
  return quorvik::verdict::judgementText(quorvik::verdict::judge(curves, remaining));
}

double standGrade(const ObjectModel& obj, std::size_t stand, const SimOptions& o) {
  if (o.gradeAim == GradeAim::Share) return o.grade;
  double g = 0;
  for (const auto& t : obj.trees)
    if (t.stand == stand) g += std::numbers::pi / 4 * t.dbh * t.dbh / 1e6;
  const double area = obj.stands[stand].areaHa;
  // The negated tests also catch NaN; an empty sub-stand or one of zero area loses nothing.
  if (!(g > 0) || !(area > 0)) return 0;
  // Example: aim 14 m2/ha in a stand of 20 m2/ha gives 1 - 14/20 = 0.3; an aim above the stand's
  // basal area clamps to 0.
  return std::clamp(1 - aimedBasalArea(obj, stand, o) / (g / area), 0.0, 0.9);
}

std::vector<SelectionRule> solveSelection(const ObjectModel& obj, const SimOptions& o) {
  const std::size_t n = obj.stands.size();
  std::vector<double> nBefore(n), gBefore(n), nRoad(n), gRoad(n);
  constexpr double kClassWidth = 2.0;  // mm
  std::vector<std::vector<DiameterClass>> classes(n);
  for (const auto& t : obj.trees) {
    double g = t.dbh * t.dbh;
    nBefore[t.stand] += 1;
    gBefore[t.stand] += g;
    if (t.road >= 0) {
      nRoad[t.stand] += 1;
      gRoad[t.stand] += g;
    } else if (t.spot >= 0) {
      auto& cl = classes[t.stand];
      // A 137 mm tree falls in class 68; each class's d becomes the quadratic mean of its own
      // trees, and empty classes add nothing.
      auto k = static_cast<std::size_t>(t.dbh / kClassWidth);
      if (cl.size() <= k) cl.resize(k + 1);
      cl[k].n += 1;
      cl[k].g += g;
    }
  }
  std::vector<SelectionRule> rules(n);
  for (std::size_t s = 0; s < n; ++s) {
    auto& cl = classes[s];
    for (auto& c : cl)
      if (c.n > 0) c.d = std::sqrt(c.g / c.n);
    SelectionRule& r = rules[s];
    if (nBefore[s] == 0) {
      r.none = true;
      continue;
    }
    r.dq = std::sqrt(gBefore[s] / nBefore[s]);
    // Kept in squared millimetres like gBefore; the road trees are all taken, so they count
    // against the grade first.
    const double gWanted = standGrade(obj, s, o) * gBefore[s] - gRoad[s];
    double gReachable = 0;
    for (const auto& c : cl) gReachable += c.g;
    if (gWanted <= 0) {
      r.none = true;
      continue;
    }
    if (gWanted >= gReachable) {
      r.all = true;
      continue;
    }
    // The trees taken between the roads have quadratic mean diameter
    // quotient x that of the reachable trees: so this many of them.
    double nReachable = 0;
    for (const auto& c : cl) nReachable += c.n;
    // Taken trees' mean squared diameter is quotient² times the reachable mean. Example: quotient
    // 0.8 and reachable mean 10000 mm² give 6400 mm², so gWanted 640000 means 100 trees.
    const double nWanted = gWanted / (o.quotient * o.quotient * (gReachable / nReachable));
    // More selective (larger k) takes more, smaller trees for the same basal area.
    double lo = std::log(0.1), hi = std::log(300.0);
    // Bisection on log k over 0.1..300, re-solving c at each step to keep the basal area; too few
    // expected trees raises k.
    for (int i = 0; i < 26; ++i) {
      r.k = std::exp((lo + hi) / 2);
      r.c = solveOffset(cl, r, gWanted);
      (expected(cl, r).n < nWanted ? lo : hi) = std::log(r.k);
    }
    r.k = std::exp((lo + hi) / 2);
    r.c = solveOffset(cl, r, gWanted);
  }
  return rules;
}

void decideRemovals(ObjectModel& obj, const std::vector<SelectionRule>& rules, Rng& rng) {
  // rules must come from solveSelection for this object, indexed by sub-stand; trees outside reach
  // are never removed.
  for (auto& t : obj.trees) {
    if (t.road >= 0)
      t.removed = true;
    else if (t.spot >= 0)
      t.removed = rng.chance(rules[t.stand].probability(t.dbh));
    else
      t.removed = false;
  }
}

}  // namespace standsim
