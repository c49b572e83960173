#include "thinning.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace standsim {

double SelectionRule::probability(double dbh) const {
  if (none) return 0;
  if (all) return 1;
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
  double lo = -40, hi = 40;
  for (int i = 0; i < 32; ++i) {
    r.c = (lo + hi) / 2;
    (expected(classes, r).g < g ? lo : hi) = r.c;
  }
  return (lo + hi) / 2;
}

}  // namespace

double templateBasalArea(const ObjectModel& obj, std::size_t stand) {
  double pine = 0, spruce = 0, all = 0;
  for (const auto& t : obj.trees) {
    if (t.stand != stand) continue;
    const double g = t.dbh * t.dbh;
    all += g;
    if (t.species == 0 || t.species == 3) pine += g;
    if (t.species == 1) spruce += g;
  }
  if (!(all > 0)) return 0;
  return templateLine(obj.stands[stand].spec.dominantHeight, std::round(100 * pine / all), std::round(100 * spruce / all));
}

double templateLine(double H, double c, double g) {
  const double b = 100 - c - g;
  double line = 0.7955 * H + 4.60431;
  if (b > 50)
    line -= b / 100 * 2.5;
  else if (c < g || (c > g && H < 17))
    line = 1.095 * H + 0.93604;
  return line;
}

double standGrade(const ObjectModel& obj, std::size_t stand, const SimOptions& o) {
  if (!o.gradeTemplate) return o.grade;
  double g = 0;
  for (const auto& t : obj.trees)
    if (t.stand == stand) g += std::numbers::pi / 4 * t.dbh * t.dbh / 1e6;
  const double area = obj.stands[stand].areaHa;
  if (!(g > 0) || !(area > 0)) return 0;
  return std::clamp(1 - templateBasalArea(obj, stand) / (g / area), 0.0, 0.9);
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
    const double nWanted = gWanted / (o.quotient * o.quotient * (gReachable / nReachable));
    // More selective (larger k) takes more, smaller trees for the same basal area.
    double lo = std::log(0.1), hi = std::log(300.0);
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
