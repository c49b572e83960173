// The prognosis models of one calculation area: target basal area and
// thinning grade, the thinning quotient from the boom-angle split, the
// removal shares per diameter class and the stand before and after the
// thinning with the strip-road correction.
#include "analysis/prognosis/prognosis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/language.h"
#include "common/numtext.h"

namespace quorvik::prognosis {

namespace {

using TypeDefs::TSpeciesDbhTable;
using TypeDefs::TSubCluster;

constexpr int all = TSpeciesDbhTable::allClasses;
constexpr double lowestGrade = 0.1;
constexpr double pivotTolerance = 0.2;
constexpr double laserHeightTolerance = 0.35;
// The fitting loops end by themselves (every pass must improve); this bound
// only guards against a pass that keeps improving by ever smaller amounts.
constexpr int maxPasses = 10000;

// Round to a whole number, halves to even; a value that is not a number gives 0.
double rounded(double v) { return std::isfinite(v) ? static_cast<double>(roundHalfEven(v)) : 0.0; }

// Whether the strip-road density shows a dense stand for the grade model.
bool denseForGrade(double kv30, int tathetSt, double H) {
  return tathetSt > 200 || (tathetSt > 125 && H < 21 && kv30 > 2.75) || (tathetSt > 150 && H < 21 && kv30 > 2.5) ||
         (tathetSt > 175 && kv30 > 2) || (tathetSt > 125 && kv30 > 3.5);
}

// The same for the quotient model (the height limit is checked by the caller).
bool denseForQuotient(double kv30, int tathetSt) {
  return tathetSt > 200 || (tathetSt > 125 && kv30 > 2.75) || (tathetSt > 150 && kv30 > 2) ||
         (tathetSt > 175 && kv30 > 2) || (tathetSt > 125 && kv30 > 3.5);
}

void runDensityIfMissing(TSubCluster& a, const TPrognosisContext& ctx) {
  if (a.kv30 == -1 && ctx.ensureDensity) ctx.ensureDensity();
}

// Share of the removed basal area cut inside the strip-road window.
double stripRoadShare(const TSubCluster& a) {
  const double Gu = a.trslDbhUttArr[0][all][1];
  return Gu > 0 ? a.gyKranArr[1] / Gu : 0.0;
}

// Values of the stand tables the strip-road correction touches.
constexpr std::size_t amounts[] = {0, 1, 2, 5};
constexpr std::size_t rescaled[] = {0, 2, 5};

// The remaining stand by species corrected by what the strip-road window
// tells about the species mix between the roads.
void stripRoadCorrection(TSubCluster& a) {
  auto& kvar = a.trslKvarArr;
  auto& fore = a.trslForeArr;
  const auto& R1 = a.gyKranTrslArr[1];
  const auto& R3 = a.gyKranTrslArr[3];
  // Estimated remaining basal area by species.
  std::array<double, 6> e{};
  if (R1[0] > 0)
    for (std::size_t s = 0; s < 6; ++s) {
      const double estimated = R1[s] / R1[0] * fore[0][1];
      e[s] = estimated - R1[s] - R3[s];
    }
  // Without an estimate of the remaining stand there is nothing to correct
  // by: the factors would all be 0 and wipe the remaining stand out.
  if (!(e[0] > 0) || !(kvar[0][1] > 0)) return;
  for (std::size_t s = 0; s < 6; ++s)
    if (e[s] > 0 && kvar[s][1] > 0) a.korrTrsl[s][1] = (e[s] / e[0]) / (kvar[s][1] / kvar[0][1]);

  std::array<std::array<double, 6>, 6> removed{};
  std::array<std::array<double, 6>, 6> uncorrected{};
  for (std::size_t s = 0; s < 6; ++s)
    for (std::size_t v = 0; v < 6; ++v) {
      removed[s][v] = fore[s][v] - kvar[s][v];
      uncorrected[s][v] = kvar[s][v];
    }
  for (std::size_t v : amounts) {
    double sum = 0;
    for (std::size_t s = 1; s < 6; ++s) {
      kvar[s][v] *= a.korrTrsl[s][1];
      sum += kvar[s][v];
    }
    kvar[0][v] = sum;
  }
  // Stems and volumes keep their totals; only the species mix moves.
  for (std::size_t v : rescaled) {
    if (!(kvar[0][v] > 0)) continue;
    const double f = uncorrected[0][v] / kvar[0][v];
    for (std::size_t s = 0; s < 6; ++s) kvar[s][v] *= f;
  }
  for (std::size_t s = 0; s < 6; ++s)
    for (std::size_t v : amounts) fore[s][v] = removed[s][v] + kvar[s][v];
}

}  // namespace

TSpeciesShares speciesShares(const TSubCluster& a) {
  const auto& U = a.trslDbhUttArr;
  const double Vu = U[0][all][2];
  TSpeciesShares sh;
  if (!(Vu > 0)) {
    sh.c = 100;
    return sh;
  }
  sh.c = static_cast<int>(rounded(100 * (U[1][all][2] + U[4][all][2]) / Vu));
  sh.g = static_cast<int>(rounded(100 * U[2][all][2] / Vu));
  sh.b = 100 - sh.c - sh.g;
  return sh;
}

void ThinningGradeModel(TSubCluster& a, const TPrognosisContext& ctx, bool density) {
  const auto& U = a.trslDbhUttArr;
  const double H = a.OH, A = a.area;
  const double Gu = U[0][all][1];
  const double m = A > 0 ? Gu / A : 0.0;  // removed basal area per hectare
  const TSpeciesShares sh = speciesShares(a);
  const bool broadleaf = sh.broadleaf();

  // 1. The target after thinning: the pine line, lowered for broadleaf
  //    stands; the spruce line for spruce stands and low pine stands.
  a.malGy = 0.7955 * H + 4.60431;
  if (broadleaf)
    a.malGy -= sh.b / 100.0 * 2.5;
  else if (sh.c < sh.g || (sh.c > sh.g && H < 17))
    a.malGy = 1.095 * H + 0.93604;
  a.gyIntervall = targetTolerance;

  // 2. Laser data: the target is moved half way towards the laser's basal
  //    area, scaled by how the removal's height compares to the laser's.
  //    An area without laser cells (or without removal) has nothing to scale by.
  if (ctx.useLaser && a.laserHgv > 0 && Gu > 0) {
    const double o = (U[0][all][3] / Gu + 1) / a.laserHgv;
    if (std::fabs(o - 1) > laserHeightTolerance && ctx.laserOutdated) *ctx.laserOutdated = true;
    a.justGyHa = (o * a.laserGyHa + a.malGy - m) / 2;
    // Nothing left after the thinning cannot be met by any share: the cap stands in.
    a.gStyrka = a.justGyHa > 0 ? std::min(m / (m + a.justGyHa), shareCap) : shareCap;
    return;
  }

  // 3. The strip-road density.
  const double o = stripRoadShare(a);
  const bool densityBranch = density && ctx.kranvinkel && A > 0.7 && H < 24;
  if (densityBranch) {
    runDensityIfMissing(a, ctx);
    const double kv30 = a.kv30;
    if (0.24 < o && o < 0.85 && kv30 > 1.6 && denseForGrade(kv30, a.tathetSt, H)) {
      const double v = broadleaf ? std::log(kv30) * 11.144 + 13.321 : std::log(kv30) * 14.025 + 10.757;
      const double w = broadleaf ? -0.2336 * H + 3.6 : (sh.c >= sh.g ? -0.4431 * H + 6.5 : -0.4431 * H + 7.1);
      if (!ctx.onlyDomHeightModel) {
        const double d = v - w - m;
        a.malGy = broadleaf ? (a.malGy + d) / 2 : (a.malGy + 2 * d) / 3;
      }
      a.gyIntervall = targetTolerance;
      a.gModell = ctx.onlyDomHeightModel ? "/OH 2021" : "/2021";
    }
  }

  // 4. The grade.
  const double before = m + a.malGy;
  a.gStyrka = before > 0 ? std::max(m / before, lowestGrade) : shareCap;
  if (!densityBranch)
    a.gStyrka = std::min(a.gStyrka, broadleaf ? 0.65 : 0.5);
  else
    a.gStyrka = std::min(a.gStyrka, shareCap);
}

void ThinningQuotientModel(TSubCluster& a, const TPrognosisContext& ctx) {
  const auto& U = a.trslDbhUttArr;
  const double Gu = U[0][all][1];
  if (!(Gu > 0)) return;
  runDensityIfMissing(a, ctx);
  const double o = a.gyKranArr[1] / Gu;
  if (o >= 0.85) return;

  const double H = a.OH, kv30 = a.kv30;
  const int tathetSt = a.tathetSt;
  double e = 0;
  if (o <= 0.24 || kv30 <= 1.6) {
    // Without a usable density: the share of the volume cut in the strip
    // road pulls the quotient towards 0.9, the rest towards 0.7.
    const double Vu = U[0][all][2];
    const double q = Vu > 0 ? a.volKran / Vu : 0.0;
    e = (2 * (0.9 * q + 0.7 * (1 - q)) + a.gKvot) / 3;
  } else if (H < 21 && denseForQuotient(kv30, tathetSt)) {
    // A provisional prognosis gives the grade; the mean diameters of the
    // trees cut in the road and between the roads give the stand before.
    ThinningGradeModel(a, ctx, false);
    StandBeforeAndAfter(a, ctx);
    if (a.gyKranArr[2] > 0) a.dgvUttMs /= a.gyKranArr[2];
    if (a.gyKranArr[0] > 0) {
      a.dgvForeMs /= a.gyKranArr[0];
      const TSpeciesShares sh = speciesShares(a);
      // The grade between the strip roads, in single precision.
      const double between = 1 - a.trslKvarArr[0][1] / (a.trslForeArr[0][1] - a.gyKranArr[1]);
      const float r = static_cast<float>(std::clamp(between, -1e30, 1e30));
      const double g = a.gStyrka;
      double t;
      if (r > 0.43f && tathetSt > 350 && g > 0.5)
        t = 1;
      else if (sh.b > 66)
        t = 0.58035 * r + 0.1569 * g + 0.60623 - (sh.b - 66) * 0.005;
      else if (sh.b > 33)
        t = 0.58035 * r + 0.1569 * g + 0.60623;
      else if (sh.c >= 50)
        t = 0.36417 * g + 0.81006 - 0.01;
      else
        t = -0.479 * r + 0.91403 * g + 0.69035 - 0.01;
      if (!std::isfinite(t)) t = 1;
      a.dgvForeMs /= std::clamp(t, 0.8, 1.03);
    }
    if (ctx.onlyDomHeightModel) {
      e = a.gKvot;
    } else {
      const double y = (1 - o) * a.gStyrka;
      const double D = (a.dgvForeMs - a.dgvUttMs * y) / (1 - y);
      e = D > 0 ? (U[0][all][4] / Gu) / D : 0.0;
    }
    e = rounded(100 * e) / 100;
  }
  if (0.7 <= e && e <= 1.1) {
    a.gKvot = e;
    a.gModell = "/2014";
  }
}

TGradeQuotient RemovalGradeAndQuotient(const TSubCluster& a, const std::vector<double>& p) {
  const auto& U = a.trslDbhUttArr;
  double f = 0, e = 0, fRemaining = 0, eRemaining = 0, fBefore = 0;
  const std::size_t n = std::min<std::size_t>(p.size(), shareClasses);
  for (std::size_t k = 0; k < n; ++k) {
    const double pk = p[k];
    if (!(pk > 0)) continue;
    const double fk = U[0][k][1], ek = U[0][k][4];
    f += fk;
    e += ek;
    fRemaining += (1 - pk) * fk / pk;
    eRemaining += (1 - pk) * ek / pk;
    fBefore += fk / pk;
  }
  TGradeQuotient r;
  if (f > 0 && e > 0 && fRemaining > 0 && eRemaining > 0) r.quotient = (e / f) / (eRemaining / fRemaining);
  if (fBefore > 0) r.grade = f / fBefore;
  return r;
}

int initialPivot(const TSubCluster& a) {
  const auto& U = a.trslDbhUttArr;
  const double few = 0.01 * U[0][all][0];
  int top = 0;
  for (int i = 6; i <= 29; ++i)
    if (U[0][static_cast<std::size_t>(i)][0] < few && U[0][static_cast<std::size_t>(i) + 1][0] < few) {
      top = i;
      break;
    }
  return static_cast<int>(std::clamp<std::int64_t>(roundHalfEven((top - 3) / 2.0 + 3), 1, shareClasses - 1));
}

void FitRemovalShares(TSubCluster& a) {
  std::vector<double>& p = a.uttProcArr;
  p.assign(shareClasses, 0.0);
  const double target = a.gKvot, grade = a.gStyrka, floor = a.minUttProc;
  for (int k = 0; k < shareClasses; ++k) p[static_cast<std::size_t>(k)] = k <= 3 ? shareCap : grade;
  std::vector<double> saved = p;
  auto restore = [&] { std::copy(saved.begin() + 4, saved.end(), p.begin() + 4); };
  // A share moved up never passes the cap, one moved down never the floor;
  // a share already beyond either is not pushed further.
  auto raise = [&](double& v, double h) { v = std::min(v + h, std::max(v, shareCap)); };
  auto lower = [&](double& v, double h) { v = std::max(v - h, std::min(v, floor)); };

  double Qc = 1;
  double bestQuotient = std::fabs(1 - target);
  int P = initialPivot(a);
  TGradeQuotient now;
  bool end = false;
  for (int pass = 0; !end && pass < maxPasses; ++pass) {
    const auto uP = static_cast<std::size_t>(P);
    if (std::fabs(p[uP - 1] - p[uP]) < pivotTolerance) {
      // 1. Turn the shares about the pivot: more removal of the thin classes
      //    and less of the thick ones lowers the quotient, and the reverse.
      if (Qc != target)
        for (int j = 4; j < shareClasses; ++j) {
          if (j == P) continue;
          const double h = std::abs(j - P) * shareStep;
          double& v = p[static_cast<std::size_t>(j)];
          if ((Qc > target) == (j < P))
            raise(v, h);
          else
            lower(v, h);
        }
    } else if (Qc > target && P + 1 < shareClasses) {
      // 2. The shares are too steep at the pivot: move it and shift the shares
      //    with it. A pivot that would leave classes 1..30 stays where it is,
      //    which leaves the quotient as it was and ends the fitting below.
      ++P;
      for (int j = shareClasses - 1; j >= 1; --j) p[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(j) - 1];
    } else if (Qc < target && P - 1 >= 1) {
      --P;
      for (int j = 0; j + 1 < shareClasses; ++j) p[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(j) + 1];
    }
    // 3.-4. Keep the shares when the quotient came closer, else go back and stop.
    now = RemovalGradeAndQuotient(a, p);
    if (std::fabs(now.quotient - target) < bestQuotient) {
      bestQuotient = std::fabs(now.quotient - target);
      saved = p;
    } else {
      restore();
      now = RemovalGradeAndQuotient(a, p);
      end = true;
    }
    // 5. Bring the grade back to the target in steps of all classes.
    double bestGrade = std::fabs(now.grade - grade);
    for (int step = 0; step < maxPasses; ++step) {
      for (int j = 4; j < shareClasses; ++j) {
        double& v = p[static_cast<std::size_t>(j)];
        if (grade > now.grade) {
          if (v + shareStep <= shareCap) v += shareStep;
        } else if (grade < now.grade) {
          if (v - shareStep >= floor) v -= shareStep;
        }
      }
      now = RemovalGradeAndQuotient(a, p);
      if (std::fabs(now.grade - grade) < bestGrade) {
        bestGrade = std::fabs(now.grade - grade);
        saved = p;
      } else {
        restore();
        now = RemovalGradeAndQuotient(a, p);
        break;
      }
    }
    Qc = now.quotient;
  }
}

void StandBeforeAndAfter(TSubCluster& a, const TPrognosisContext& ctx) {
  const auto& U = a.trslDbhUttArr;
  const double Gu = U[0][all][1], A = a.area, H = a.OH;
  std::vector<double>& p = a.uttProcArr;
  p.assign(shareClasses, 0.0);
  const double o = stripRoadShare(a);

  // 2. The lowest share a class may get; a floor taken through Min keeps a
  //    lower one left by an earlier run for the same area.
  if (a.gKvot < 0.77)
    a.minUttProc = ctx.kranvinkel && (H < 16 || a.tathetSt >= 150) ? 0.1 : 0.05;
  else if (a.gKvot < 0.81)
    a.minUttProc = std::min(0.1, a.minUttProc);
  else
    a.minUttProc = ctx.kranvinkel && H >= 16 && a.tathetSt < 150 ? 0.05 : std::min(0.15, a.minUttProc);

  // 3. The shares.
  if (a.gKvot == 1)
    std::fill(p.begin(), p.end(), a.gStyrka);
  else
    FitRemovalShares(a);

  // 4. The stand before (removal / share) and after (removal x (1 - share) / share).
  //    A class whose share is not above 0 holds no stand to scale up.
  auto& kvar = a.trslKvarArr;
  auto& fore = a.trslForeArr;
  kvar.clear();
  fore.clear();
  a.korrTrsl.clear();
  (void)kvar[0];
  (void)fore[0];
  double B0 = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(shareClasses); ++k) {
    const double pk = p[k];
    if (!(pk > 0)) continue;
    B0 += U[0][k][1] / pk;
    for (std::size_t s = 0; s < 6; ++s) {
      const auto& u = U[s][k];
      fore[s][0] += rounded(u[0] / pk);
      kvar[s][0] += rounded(u[0] * (1 - pk) / pk);
      for (std::size_t v = 1; v < 6; ++v) {
        fore[s][v] += u[v] / pk;
        kvar[s][v] += u[v] * (1 - pk) / pk;
      }
    }
  }
  for (TypeDefs::TStandTable* t : {&fore, &kvar})
    for (std::size_t s = 0; s < 6; ++s) {
      auto& row = (*t)[s];
      if (row[1] > 0) {
        row[3] /= row[1];
        row[4] /= row[1];
      }
    }
  const double Du = Gu > 0 ? U[0][all][4] / Gu : 0.0;

  // 5. The strip-road correction of the species mix.
  if (!ctx.onlyDomHeightModel && ctx.kranvinkel && o > 0.24 && a.tathetSt > 125) stripRoadCorrection(a);

  // 6. The species mix of the remaining stand.
  if (kvar[0][2] > 0 && kvar[0][1] > 0) {
    a.TGLKvar.clear();
    for (std::size_t s = 1; s <= 5; ++s) {
      if (s > 1) a.TGLKvar += " - ";
      a.TGLKvar += std::to_string(static_cast<long long>(rounded(100 * kvar[s][1] / kvar[0][1])));
    }
  }

  // 7.-9. What the shares achieved, and whether the target is met.
  a.gStyrka = B0 > 0 ? Gu / B0 : 0.0;
  a.gKvot = kvar[0][4] > 0 ? rounded(100 * Du / kvar[0][4]) / 100 : 0.0;
  a.successful = A > 0 && std::fabs(rounded(10 * kvar[0][1] / A) / 10 - a.malGy) <= a.gyIntervall;
  if (a.successful)
    a.resultMessage = sel("Gallringsstyrka: ", "Thinning grade: ", "Tynningsstyrka: ", "", "Harvennusvoimakkuus:") +
                      std::to_string(static_cast<long long>(rounded(100 * a.gStyrka))) + "%" + "\r\n" +
                      sel("Gallringskvot: ", "Thinning quota: ", "Tynningskvot: ", "", "Harvennussuhde:") +
                      numText(a.gKvot);
  else
    a.resultMessage = sel("Prognos för kvarvarande skog misslyckades.", "Prognosis of remaining forest failed!",
                          "Prognos för kvarvarande skog misslyckades.", "", "F");

  // 10. Classes without removal show no share.
  for (std::size_t k = 0; k < static_cast<std::size_t>(shareClasses); ++k)
    if (U[0][k][1] == 0) p[k] = 0;
}

std::string loggingFormName(const std::string& id) {
  struct Name {
    const char* id;
    const char* en;
    const char* fi;
  };
  static constexpr Name names[] = {
      {"Senaregallring", "Late thinning", "Väljennyshakkuu"},
      {"Senare gallring", "Late thinning", "Väljennyshakkuu"},
      {"Dimensionsavverkning", "Selective felling", "Määrämittaharsinta"},
      {"Klen slutavverkning", "Early final felling", "Early final felling"},
      {"Slutavverkning", "Final felling", "Päätehakkuu"},
      {"Andragallring", "2nd thinning", "Toinen harvennus"},
      {"Förstagallring", "1st thinning", "Ensimmäinen harvennus"},
      {"Sen förstagallring", "Late 1st thinning", "Myöhäinen ensiharvennus"},
  };
  std::string en, fi;
  for (const Name& n : names)
    if (id == n.id) {
      en = n.en;
      fi = n.fi;
    }
  return sel(id, en, id, "", fi);
}

}  // namespace quorvik::prognosis
