#include "stand.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "common/numtext.h"
#include "thinning.h"

namespace standsim {

namespace {

// Diameter distributions: Weibull shape per species, a 40 mm threshold, and
// the species' quadratic mean diameter relative to the stand's.
constexpr double kWeibullShape[kSpecies] = {3.0, 2.7, 2.6, 3.0, 2.4};
constexpr double kDiameterFactor[kSpecies] = {1.0, 1.0, 0.88, 1.05, 0.8};
constexpr double kDbhThreshold = 40.0;  // mm
// Height curves (Näslund, exponent 2, diameter in cm): constant a per species
// and the species' height relative to the dominant height. The constants
// keep the curves as flat as in stands at first thinning: the
// basal-area-weighted mean height some 2 m below the dominant height (with
// twice these constants it lay 3.3 m below, and the 90th percentile of the
// removed trees' heights, which the analysis takes for the dominant height,
// 2.5 m below).
constexpr double kNaslundA[kSpecies] = {0.8, 0.9, 0.65, 0.75, 0.6};
constexpr double kHeightFactor[kSpecies] = {1.0, 1.0, 0.95, 1.0, 0.9};

Polygon objectBoundary(Rng& rng, Vec2 centre, double areaHa, double orientation) {
  constexpr int kVertices = 14;
  const double a = 1.0, b = 0.62;  // half-axes before scaling
  const Vec2 along = unitAt(orientation), across = unitAt(orientation + 90);
  Polygon p;
  for (int i = 0; i < kVertices; ++i) {
    double phi = 2 * std::numbers::pi * i / kVertices + rng.uniform(-0.15, 0.15);
    double c = std::fabs(std::cos(phi)) / a, s = std::fabs(std::sin(phi)) / b;
    double r = 1.0 / std::pow(std::pow(c, 4) + std::pow(s, 4), 0.25);
    r *= 1.0 + rng.uniform(-0.12, 0.12);
    p.push_back(r * std::cos(phi) * along + r * std::sin(phi) * across);
  }
  double k = std::sqrt(areaHa * 10000.0 / area(p));
  for (auto& v : p) v = centre + k * v;
  return p;
}

// Scale of the Weibull distribution that gives the quadratic mean diameter
// dq above the threshold: E[(t + X)^2] = dq^2.
double weibullScale(double shape, double dq) {
  double g1 = std::tgamma(1 + 1 / shape), g2 = std::tgamma(1 + 2 / shape);
  double t = kDbhThreshold;
  if (dq <= t * 1.05) return 0.3 * dq;
  double disc = t * t * g1 * g1 - g2 * (t * t - dq * dq);
  return (-t * g1 + std::sqrt(disc)) / g2;
}

struct SpacingGrid {
  Vec2 origin;
  double cell = 1;
  int cols = 1, rows = 1;
  std::vector<int> head;
  std::vector<int> next;

  void init(const Polygon& boundary, double cellSize) {
    double n0 = 1e300, e0 = 1e300, n1 = -1e300, e1 = -1e300;
    for (auto v : boundary) {
      n0 = std::min(n0, v.n), e0 = std::min(e0, v.e);
      n1 = std::max(n1, v.n), e1 = std::max(e1, v.e);
    }
    origin = {n0, e0};
    cell = cellSize;
    rows = static_cast<int>((n1 - n0) / cell) + 1;
    cols = static_cast<int>((e1 - e0) / cell) + 1;
    head.assign(static_cast<std::size_t>(rows) * cols, -1);
  }
  int cellOf(Vec2 p, int* r, int* c) const {
    *r = std::clamp(static_cast<int>((p.n - origin.n) / cell), 0, rows - 1);
    *c = std::clamp(static_cast<int>((p.e - origin.e) / cell), 0, cols - 1);
    return *r * cols + *c;
  }
  bool free(const std::vector<Tree>& trees, Vec2 p, double dmin) const {
    int r, c;
    cellOf(p, &r, &c);
    int reach = static_cast<int>(std::ceil(dmin / cell));
    for (int i = std::max(0, r - reach); i <= std::min(rows - 1, r + reach); ++i)
      for (int j = std::max(0, c - reach); j <= std::min(cols - 1, c + reach); ++j)
        for (int t = head[static_cast<std::size_t>(i) * cols + j]; t >= 0; t = next[t])
          if (distance(trees[t].pos, p) < dmin) return false;
    return true;
  }
  void add(const std::vector<Tree>& trees, int index) {
    int r, c;
    int k = cellOf(trees[index].pos, &r, &c);
    next.push_back(head[k]);
    head[k] = index;
  }
};

}  // namespace

double groundAltitude(const ObjectModel& obj, Vec2 p) {
  const Terrain& t = obj.terrain;
  Vec2 d = p - obj.centre;
  return t.base + t.slopeN * d.n + t.slopeE * d.e + t.amp1 * std::sin(d.n / 150.0 + t.phase1) +
         t.amp2 * std::cos(d.e / 110.0 + t.phase2);
}

ObjectModel makeObject(const SimOptions& o, int index, Vec2 centre, double areaHa, int firstStandId) {
  Rng rng(o.seed, "object " + std::to_string(index));
  ObjectModel obj;
  obj.key = index + 1;
  obj.centre = centre;
  obj.orientation = rng.uniform(0, 180);
  obj.boundary = objectBoundary(rng, centre, areaHa, obj.orientation);
  obj.areaHa = area(obj.boundary) / 10000.0;
  obj.terrain.base = rng.uniform(80, 330);
  obj.terrain.slopeN = rng.uniform(-0.03, 0.03);
  obj.terrain.slopeE = rng.uniform(-0.03, 0.03);
  obj.terrain.amp1 = rng.uniform(2, 6);
  obj.terrain.amp2 = rng.uniform(1, 4);
  obj.terrain.phase1 = rng.uniform(0, 6.283);
  obj.terrain.phase2 = rng.uniform(0, 6.283);

  // Sub-stands: Voronoi cells of seeds spread along the long axis.
  const int n = static_cast<int>(o.stands.size());
  const double halfLength = std::sqrt(areaHa * 10000.0 / (std::numbers::pi * 0.62));
  const Vec2 along = unitAt(obj.orientation), across = unitAt(obj.orientation + 90);
  for (int i = 0; i < n; ++i) {
    SubStand s;
    s.id = firstStandId + i;
    s.spec = o.stands[i];
    double t = ((i + 0.5) / n - 0.5) * 2 * halfLength * 0.85 + rng.uniform(-0.05, 0.05) * halfLength;
    double w = rng.uniform(-0.15, 0.15) * halfLength * 0.62;
    s.seed = centre + t * along + w * across;
    obj.stands.push_back(s);
  }
  for (int i = 0; i < n; ++i) {
    Polygon cell = obj.boundary;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      Vec2 normal = obj.stands[j].seed - obj.stands[i].seed;
      Vec2 mid = 0.5 * (obj.stands[i].seed + obj.stands[j].seed);
      cell = clipHalfPlane(cell, normal, dot(mid, normal));
    }
    obj.stands[i].polygon = cell;
    obj.stands[i].areaHa = area(cell) / 10000.0;
  }

  // Trees: positions by dart throwing with a minimum spacing, stand by stand.
  Rng trng(o.seed, "trees " + std::to_string(index));
  double maxSpacing = 0;
  for (const auto& s : obj.stands) maxSpacing = std::max(maxSpacing, 0.45 * std::sqrt(10000.0 / s.spec.stemsPerHa));
  SpacingGrid grid;
  grid.init(obj.boundary, std::max(maxSpacing, 0.5));
  for (int si = 0; si < n; ++si) {
    const SubStand& s = obj.stands[si];
    const auto want = static_cast<std::int64_t>(quorvik::roundHalfEven(s.spec.stemsPerHa * s.areaHa));
    const double dmin = 0.45 * std::sqrt(10000.0 / s.spec.stemsPerHa);
    double n0 = 1e300, e0 = 1e300, n1 = -1e300, e1 = -1e300;
    for (auto v : s.polygon) {
      n0 = std::min(n0, v.n), e0 = std::min(e0, v.e);
      n1 = std::max(n1, v.n), e1 = std::max(e1, v.e);
    }
    double mixSum = 0;
    for (double m : s.spec.mix) mixSum += m;
    std::int64_t placed = 0;
    for (std::int64_t attempt = 0; placed < want && attempt < want * 60; ++attempt) {
      Vec2 p{trng.uniform(n0, n1), trng.uniform(e0, e1)};
      if (!contains(s.polygon, p) || !grid.free(obj.trees, p, dmin)) continue;
      Tree t;
      t.pos = p;
      t.stand = static_cast<std::uint8_t>(si);
      double u = trng.uniform() * mixSum;
      int sp = 0;
      while (sp < kSpecies - 1 && u >= s.spec.mix[sp]) u -= s.spec.mix[sp++];
      while (s.spec.mix[sp] <= 0 && sp > 0) --sp;  // never a species the mix excludes
      t.species = static_cast<std::uint8_t>(sp);
      t.shape = static_cast<std::uint16_t>(trng.range(0, 65535));
      t.ground = static_cast<float>(groundAltitude(obj, p));
      obj.trees.push_back(t);
      grid.add(obj.trees, static_cast<int>(obj.trees.size()) - 1);
      ++placed;
    }
  }

  // How far above the thinning template's thin-now line each sub-stand has
  // grown, and where the operator aims to leave it: drawn from a stream of
  // their own, so that the trees and the harvest draw as before.
  Rng arng(o.seed, "due " + std::to_string(index));
  for (auto& s : obj.stands) {
    s.aboveThinNow = arng.uniform(0, kAboveThinNowMax);
    switch (o.gradeAim) {
      case GradeAim::Template: s.aimOffset = std::clamp(arng.normal(0, 0.6), -1.5, 1.5); break;
      case GradeAim::Heavy:
      case GradeAim::Light: s.aimOffset = arng.uniform(1.5, 4.0); break;
      default: break;
    }
  }

  // Diameters, then heights from curves through the dominant height.
  for (int si = 0; si < n; ++si) {
    const StandSpec& spec = obj.stands[si].spec;
    // A stand due for thinning: its basal area lies above the thinning
    // template's thin-now line at its dominant height. Its dominant species
    // (which template part applies) from the mix, by basal area.
    std::array<double, kSpecies> share{};
    for (int sp = 0; sp < kSpecies; ++sp) share[sp] = spec.mix[sp] * kDiameterFactor[sp] * kDiameterFactor[sp];
    const TemplateBand band = templateBand(spec.dominantHeight, dominantSpecies(share), spec.siteIndex);
    obj.stands[si].thinNow = band.line() * kThinNowOverLine;
    const double basalArea = std::clamp(obj.stands[si].thinNow * (1 + obj.stands[si].aboveThinNow), 8.0, 60.0);  // m2/ha
    double dq = std::sqrt(basalArea / spec.stemsPerHa * 4.0 / std::numbers::pi) * 1000.0;
    std::vector<double> diameters;
    double drawn = 0;  // m2
    for (auto& t : obj.trees) {
      if (t.stand != si) continue;
      double c = kWeibullShape[t.species];
      t.dbh = kDbhThreshold + trng.weibull(c, weibullScale(c, dq * kDiameterFactor[t.species]));
      drawn += std::numbers::pi / 4 * t.dbh * t.dbh / 1e6;
    }
    // The drawn diameters scaled so that the sub-stand holds exactly that
    // basal area (the species' smaller diameters and the placing of the
    // trees leave the draw a few per cent off).
    const double scale = drawn > 0 && obj.stands[si].areaHa > 0
                             ? std::sqrt(basalArea * obj.stands[si].areaHa / drawn)
                             : 1.0;
    for (auto& t : obj.trees) {
      if (t.stand != si) continue;
      t.dbh *= scale;
      diameters.push_back(t.dbh);
    }
    auto top = static_cast<std::size_t>(std::max<std::int64_t>(1, quorvik::roundHalfEven(100.0 * obj.stands[si].areaHa)));
    top = std::min(top, diameters.size());
    std::sort(diameters.begin(), diameters.end(), std::greater<>());
    double ddom = 0;
    for (std::size_t i = 0; i < top; ++i) ddom += diameters[i];
    ddom = top ? ddom / top / 10.0 : dq / 10.0;  // cm
    for (auto& t : obj.trees) {
      if (t.stand != si) continue;
      double a = kNaslundA[t.species];
      double hdom = spec.dominantHeight * kHeightFactor[t.species];
      double b = std::max(0.05, (ddom / std::sqrt(std::max(hdom - 1.3, 0.5)) - a) / ddom);
      double d = t.dbh / 10.0;
      double h = 1.3 + std::pow(d / (a + b * d), 2);
      h *= std::exp(trng.normal(0, 0.06));
      t.height = std::max(h, 4.0);
    }
  }

  obj.name = "Simulerad gallring " + std::to_string(obj.key);
  obj.userId = "SIM-" + std::to_string(o.seed) + "-" + std::to_string(obj.key);
  if (o.contract.empty())
    obj.contract = std::to_string(100000 + o.seed % 800000 + static_cast<std::uint64_t>(index));
  else
    obj.contract = o.objects > 1 ? o.contract + "-" + std::to_string(obj.key) : o.contract;
  return obj;
}

}  // namespace standsim
