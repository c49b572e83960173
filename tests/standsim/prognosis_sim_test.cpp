// The prognosis of the remaining stand on simulated thinnings: the predicted
// remaining basal area per hectare of every calculation area against the
// basal area of the simulated trees left standing in the area's squares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>

#include "opened.h"

namespace standsim::test {
namespace {

struct Compared {
  std::string name;
  double ha = 0, oh = 0;
  bool successful = false;
  double predicted = 0;  // remaining basal area, m2/ha
  double truth = 0;      // simulated trees left standing in the area's squares, m2/ha
  double innerTruth = 0; // the same in its whole squares away from the harvested area's edge
  double target = 0;     // malGy
  double truthGrade = 0, grade = 0;
  std::string model;  // gModell
  double kv30 = -1;
  int tathetSt = 0;
};

// Opens a simulated thinning with tree heights and compares the prognosis of
// every calculation area with the simulated stand.
std::vector<Compared> compare(const SimOptions& o, const TempDir& dir) {
  Opened op;
  openSimulated(o, dir, &op);
  const Written& written = op.written;
  auto& w = op.w;

  // The simulated trees (removed and left) summed by calculation area of the square they stand in.
  std::map<std::pair<int, int>, std::pair<double, double>> basal;  // left, removed
  std::map<std::pair<int, int>, double> inner;  // left in whole squares away from the edge
  std::map<std::pair<int, int>, int> innerSquares;
  auto whole = [&](int i, int j) {
    for (int di = -1; di <= 1; ++di)
      for (int dj = -1; dj <= 1; ++dj)
        if (!w->areaGrid.inside(i + di, j + dj) || !(w->areaGrid.at(i + di, j + dj).area >= 1)) return false;
    return true;
  };
  for (int i = 0; i < w->areaGrid.rows(); ++i)
    for (int j = 0; j < w->areaGrid.cols(); ++j) {
      const auto& sq = w->areaGrid.at(i, j);
      if (sq.subClusterIndex >= 0 && sq.clusterIndex >= 0 && whole(i, j)) innerSquares[{sq.clusterIndex, sq.subClusterIndex}]++;
    }
  const double g = w->areaGrid.squareSize();
  for (const auto& obj : written.result.objects)
    for (const auto& t : obj.trees) {
      const int i = static_cast<int>(std::floor((t.pos.e - w->areaGrid.originEasting()) / g));
      const int j = static_cast<int>(std::floor((t.pos.n - w->areaGrid.originNorthing()) / g));
      if (!w->areaGrid.inside(i, j)) continue;
      const auto& sq = w->areaGrid.at(i, j);
      if (!(sq.area > 0) || sq.clusterIndex < 0 || sq.subClusterIndex < 0) continue;
      const double b = std::numbers::pi / 4 * t.dbh * t.dbh / 1e6;
      auto& e = basal[{sq.clusterIndex, sq.subClusterIndex}];
      (t.removed ? e.second : e.first) += b;
      if (!t.removed && whole(i, j)) inner[{sq.clusterIndex, sq.subClusterIndex}] += b;
    }
  std::vector<Compared> out;
  for (const auto& [key, b] : basal) {
    const auto& c = w->clusters[static_cast<std::size_t>(key.first)];
    if (!c.kvarPrognos) continue;
    const auto& a = c.subClusters[static_cast<std::size_t>(key.second)];
    if (!(a.area > 0) || a.trslKvarArr.empty()) continue;
    Compared r;
    r.name = quorvik::calcAreaName(key.first, key.second);
    r.ha = a.area;
    r.oh = a.OH;
    r.successful = a.successful;
    r.predicted = a.trslKvarArr[0][1] / a.area;
    r.truth = b.first / a.area;
    r.innerTruth = innerSquares[key] > 0 ? inner[key] / (innerSquares[key] * w->areaGrid.squareArea()) : 0;
    r.target = a.malGy;
    r.truthGrade = b.second / (b.first + b.second);
    r.grade = a.gStyrka;
    r.model = a.gModell;
    r.kv30 = a.kv30;
    r.tathetSt = a.tathetSt;
    out.push_back(r);
  }
  return out;
}

// Over a few seeds the predicted remaining basal area follows the simulated
// one: the prognosis aims at the target line, and the simulated stands are
// thinned to about that level.
TEST(SimulatedPrognosis, RemainingBasalAreaAgainstTheSimulatedStand) {
  double sumError = 0, sumAbs = 0;
  int n = 0;
  int successful = 0;
  double worst = 0;
  for (auto [seed, spacing] : {std::pair{41u, 20.0}, {42u, 20.0}, {43u, 20.0}, {44u, 18.0}, {45u, 24.0}}) {
    SimOptions o = smallRun(seed, 3000);
    o.roadSpacing = spacing;
    TempDir dir("prognosis" + std::to_string(seed));
    const auto areas = compare(o, dir);
    for (const Compared& r : areas) {
      std::printf("seed %llu (roads %.0f m) area %s: %.2f ha, OH %.1f m, %s, remaining %.1f m2/ha predicted, %.1f simulated (%.1f inside) "
                  "(target %.1f), grade %.2f predicted, %.2f simulated; model %s, kv30 %.2f, tathetSt %d\n",
                  static_cast<unsigned long long>(seed), spacing, r.name.c_str(), r.ha, r.oh,
                  r.successful ? "successful" : "failed", r.predicted, r.truth, r.innerTruth, r.target, r.grade, r.truthGrade,
                  r.model.c_str(), r.kv30, r.tathetSt);
      ASSERT_TRUE(std::isfinite(r.predicted));
      successful += r.successful;
      worst = std::max(worst, std::fabs(r.predicted - r.truth));
      sumError += r.predicted - r.truth;
      sumAbs += std::fabs(r.predicted - r.truth);
      ++n;
    }
  }
  ASSERT_GT(n, 3);
  std::printf("%d areas, %d successful: mean error %.2f m2/ha, mean absolute error %.2f m2/ha, largest %.2f m2/ha\n", n,
              successful, sumError / n, sumAbs / n, worst);
  // The prognosis aims at the target line of its dominant height; the
  // simulated first thinnings (1600 stems/ha, 30 % of the basal area taken)
  // leave somewhat less than that line, so the prediction lies above them.
  EXPECT_GE(successful, n * 8 / 10);
  EXPECT_LT(sumAbs / n, 5.0);
  EXPECT_LT(worst, 7.0);
}

}  // namespace
}  // namespace standsim::test
