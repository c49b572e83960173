#include "stem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/numtext.h"

namespace standsim {

namespace {

constexpr double kTaperExponent[kSpecies] = {0.78, 0.82, 0.80, 0.78, 0.80};
constexpr double kBarkConst[kSpecies] = {4.0, 3.0, 4.0, 3.5, 4.0};     // mm
constexpr double kBarkFactor[kSpecies] = {0.06, 0.04, 0.055, 0.05, 0.05};
constexpr int kTimberMinTopUb = 130;  // mm
constexpr int kPulpMinTopOb = 50;     // mm

double round4(double v) { return static_cast<double>(quorvik::roundHalfEven(v * 10000.0)) / 10000.0; }
int mm(double v) { return static_cast<int>(quorvik::roundHalfEven(v)); }

}  // namespace

double diameterOb(const Tree& t, double h) {
  if (h >= t.height || t.height <= 1.3) return 0;
  double r = (t.height - h) / (t.height - 1.3);
  double d = t.dbh * std::pow(r, kTaperExponent[t.species]);
  if (h < 1.3) {
    double f = (1.3 - h) / 1.3;
    d *= 1.0 + 0.22 * f * f * f;  // butt swell
  }
  return d;
}

double barkDouble(int species, double dOb) {
  if (dOb <= 0) return 0;
  return std::min(dOb, kBarkConst[species] + kBarkFactor[species] * dOb);
}

double diameterUb(const Tree& t, double h) {
  double d = diameterOb(t, h);
  return d - barkDouble(t.species, d);
}

bool hasTimber(int species) { return species == 0 || species == 1 || species == 3; }

// Height where the over-bark diameter falls to d (mm), for d below the DBH.
double heightAtDiameter(const Tree& t, double d) {
  if (d >= t.dbh) return 1.3;
  double r = std::pow(d / t.dbh, 1.0 / kTaperExponent[t.species]);
  return t.height - r * (t.height - 1.3);
}

std::vector<LogPiece> buck(const Tree& t) {
  std::vector<LogPiece> logs;
  const double top = t.height - 0.2;  // the thin top is never bucked
  double pos = kStumpHeight;          // height of the current butt end
  auto add = [&](int kind, double lenM, int trimCm) {
    LogPiece p;
    p.kind = kind;
    p.startCm = static_cast<int>(std::lround((pos - kStumpHeight) * 100.0));
    p.lengthCm = static_cast<int>(std::lround(lenM * 100.0)) + trimCm;
    const double h0 = pos, h1 = pos + p.lengthCm / 100.0;
    // Simpson's rule over six sections for the volumes; its middle point
    // gives the mid diameters
    constexpr int n = 6;
    const double step = (h1 - h0) / n;
    double sob = 0, sub = 0;
    for (int i = 0; i <= n; ++i) {
      double ob = diameterOb(t, h0 + i * step);
      double ub = ob - barkDouble(t.species, ob);
      double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
      sob += w * ob * ob;
      sub += w * ub * ub;
      if (i == 0) p.buttOb = mm(ob), p.buttUb = mm(ub);
      if (i == n / 2) p.midOb = mm(ob), p.midUb = mm(ub);
      if (i == n) p.topOb = mm(ob), p.topUb = mm(ub);
    }
    const double k = std::numbers::pi / 4.0 * step / 3.0 / 1e6;
    p.m3sob = round4(k * sob);
    p.m3sub = round4(k * sub);
    if (kind == kTimber) {
      // sawlogs are paid by the top-diameter cylinder under bark
      double d = p.topUb / 1000.0;
      p.m3price = round4(std::numbers::pi / 4.0 * d * d * p.lengthCm / 100.0);
    } else {
      p.m3price = kind == kEnergy ? p.m3sob : p.m3sub;
    }
    logs.push_back(p);
    pos = h1;
  };
  const int trim = 4 + t.shape % 7;  // cm of overlength on every log
  // the longest nominal length in steps of `step` from `longest` down to
  // `shortest` whose top stays below height `limit`; 0 when none does
  auto longestBelow = [&](double limit, double longest, double shortest, double step) {
    double room = std::min(limit, top) - pos - trim / 100.0;
    for (double len = longest; len >= shortest - 1e-9; len -= step)
      if (len <= room + 1e-9) return len;
    return 0.0;
  };

  // Sawlogs from the butt while the top diameter allows, for straight stems.
  if (hasTimber(t.species) && t.shape % 100 < 70) {
    // top under bark 130 mm: over bark d with d - (a + b d) = 130
    const double dLimit = (kTimberMinTopUb + kBarkConst[t.species]) / (1.0 - kBarkFactor[t.species]);
    const double limit = heightAtDiameter(t, dLimit);
    for (;;) {
      double len = longestBelow(limit, 5.4, 3.3, 0.3);
      if (len == 0) break;
      add(kTimber, len, trim);
    }
  }
  // Pulpwood up to the minimum top diameter; each tree prefers a length.
  const double preferred = 5.4 - 0.6 * ((t.shape / 7) % 3);
  const double pulpLimit = heightAtDiameter(t, kPulpMinTopOb);
  for (;;) {
    double len = longestBelow(pulpLimit, preferred, 3.0, 0.1);
    if (len == 0) break;
    add(kPulp, len, trim);
  }
  // A stem too small for pulpwood gives one log of energy wood.
  if (logs.empty()) {
    double len = std::min(3.0, std::floor((top - pos) * 10.0) / 10.0);
    if (len < 1.0) len = 1.0;
    add(kEnergy, len, 0);
  }
  return logs;
}

double sumM3sub(const std::vector<LogPiece>& logs) {
  double s = 0;
  for (const auto& l : logs) s += l.m3sub;
  return s;
}

double sumM3sob(const std::vector<LogPiece>& logs) {
  double s = 0;
  for (const auto& l : logs) s += l.m3sob;
  return s;
}

int productKey(const MachineProfile& p, int species, int kind) {
  return p.productKeyBase + species * kLogKinds + kind;
}

std::string productName(int species, int kind) {
  static const char* timber[kSpecies] = {"Talltimmer", "Grantimmer", "", "Contortatimmer", ""};
  static const char* pulp[kSpecies] = {"Tallmassa", "Granmassa", "Björkmassa", "Contortamassa", "Lövmassa"};
  static const char* energy[kSpecies] = {"Energived tall", "Energived gran", "Energived björk",
                                         "Energived contorta", "Energived löv"};
  if (kind == kTimber) return timber[species];
  if (kind == kPulp) return pulp[species];
  return energy[species];
}

std::string speciesName(int species) {
  static const char* names[kSpecies] = {"Tall", "Gran", "Björk", "Contorta", "Löv"};
  return names[species];
}

std::string speciesInfo(int species) {
  static const char* info[kSpecies] = {"1", "2", "4", "M", "3"};
  return info[species];
}

int speciesKey(const MachineProfile& p, int species) { return p.speciesKeyBase + species; }

}  // namespace standsim
