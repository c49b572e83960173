#include "analysis/functions/classfunctions.h"

#include <cmath>
#include <optional>

#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

namespace {

double roundTo(double v, double P) { return static_cast<double>(roundHalfEven(v * P)) / P; }

// x of a class's point: 20 mm for class 1, the class middle for the others.
double pointX(int k) { return k == 1 ? 20.0 : 20.0 * k + 10.0; }
// x of the stair vertex of a class: 0 for class 1, the class's lower bound for the others.
double stairX(int k) { return k == 1 ? 0.0 : 20.0 * k; }

// Drawing order within a function chart: the computed class means (grey)
// at the bottom, the function line over them, and the points coloured by
// their status on top, so that a raised, estimated or edited class shows its
// colour over the grey mean it replaced.
constexpr int computedOrder = 0, lineOrder = 1, pointsOrder = 2;

void prepareSeries(TSeries& s, const char* chart, SeriesKind kind, int order) {
  s.clear();
  s.view = chart;
  s.kind = kind;
  s.active = true;
  s.order = order;
}

// Refills the line and the points of one chart and the table row from row 2.
void showFunction(const TClassFunction& f, TTextGrid& grid, int row, const std::string& title, TSeries& line,
                  TSeries& points, const char* chart) {
  prepareSeries(line, chart, SeriesKind::Line, lineOrder);
  prepareSeries(points, chart, SeriesKind::Point, pointsOrder);
  grid.clearRow(row);
  grid.set(row, 0, title);
  for (int i = 0; i <= dbhClassCount; ++i) grid.set(row, i + 1, numText(f.rows[2][i]));
  for (int i = 1; i <= dbhClassCount; ++i) {
    // The stairs: one step per class, from its vertex to the next class's.
    TSeriesItem step;
    step.x = stairX(i);
    step.y = f.rows[2][i];
    step.x2 = i < dbhClassCount ? stairX(i + 1) : stairX(i) + 20.0;
    step.y2 = step.y;
    step.colour = colours::blue;
    line.items.push_back(step);
    TSeriesItem p;
    p.x = pointX(i);
    p.y = f.rows[2][i];
    p.colour = pointColour(pointStatus(f, i));
    points.items.push_back(p);
  }
}

std::string volumeTitle(const std::string& volEnhetStr) {
  return sel("Medelvolym ", "Mean vol", "Middelvolum", "Mean vol", "Keskitilavuus") + volEnhetStr;
}
std::string heightTitle() {
  return sel("Medelhöjd (m)", "Mean height (m)", "Middelhøyde (m)", "Mean height (m)", "Keskipituus");
}

}  // namespace

int dbhClass(int dbhMm) {
  int k = dbhMm / 20;
  if (k < 2) k = 1;
  if (k > dbhClassCount) k = dbhClassCount;
  return k;
}

std::string dbhClassHeader(int k) { return k <= 1 ? std::string("0-") : std::to_string(20 * k) + "-"; }

void TClassSums::add(int dbhMm, double vol, double heightM) {
  const int k = dbhClass(dbhMm);
  for (int i : {0, k}) {
    volume[i] += vol;
    count[i] += 1;
    height[i] += heightM;
  }
}

TPointStatus pointStatus(const TClassFunction& f, int k) {
  if (f.rows[2][k] != f.rows[1][k]) return TPointStatus::Edited;
  if (f.rows[0][k] > 0) return TPointStatus::Raised;
  if (f.rows[0][k] < 0) return TPointStatus::Estimated;
  return TPointStatus::Computed;
}

RGB pointColour(TPointStatus s) {
  switch (s) {
    case TPointStatus::Edited: return colours::yellow;
    case TPointStatus::Raised: return colours::fuchsia;
    case TPointStatus::Estimated: return colours::red;
    case TPointStatus::Computed: break;
  }
  return colours::blue;
}

void buildClassFunction(TClassFunction& f, const std::array<double, 21>& sum, const std::array<double, 21>& count,
                        double P, TSeries& computedMeans) {
  auto& status = f.rows[0];
  auto& fn = f.rows[1];
  f.rows = {};
  // The class means, raised where needed to keep the function non-decreasing.
  double M = 0;
  for (int k = 0; k <= dbhClassCount; ++k) {
    if (!(sum[k] > 0) || !(count[k] > 0)) continue;
    fn[k] = static_cast<double>(roundHalfEven(sum[k] * P / count[k])) / P;
    if (k == 0) continue;
    if (fn[k] >= M) {
      M = fn[k];
    } else {
      status[k] = fn[k];
      fn[k] = M;
    }
  }
  // The classes without a value: leading, inner and trailing gaps.
  for (int k = 1; k <= dbhClassCount; ++k) {
    if (fn[k] != 0) continue;
    int j = k + 1;
    while (j <= dbhClassCount && fn[j] == 0) ++j;
    if (j > dbhClassCount) {
      if (k == 1) break;  // no class has a value: the function stays empty
      const double J = fn[k - 1];
      // The slope over the three class steps below the gap; a gap starting at
      // class 2 or 3 has no such steps and continues the last value flat.
      const double slope = k >= 4 ? (J - fn[k - 4]) / 3 : 0.0;
      for (int v = k; v <= dbhClassCount; ++v) {
        fn[v] = roundTo(J + (v - k + 1) * slope, P);
        status[v] = -1;
      }
      break;
    }
    if (k == 1) {
      for (int v = 1; v < j; ++v) {
        fn[v] = static_cast<double>(roundHalfEven(v * P * fn[j] / j)) / P;
        status[v] = -1;
      }
    } else {
      for (int v = k; v < j; ++v) {
        fn[v] = roundTo(static_cast<double>(v - k + 1) * (fn[j] - fn[k - 1]) / (j - k + 1) + fn[k - 1], P);
        status[v] = -1;
      }
    }
    k = j;
  }
  computedMeans.clear();
  computedMeans.kind = SeriesKind::Point;
  computedMeans.active = true;
  computedMeans.order = computedOrder;
  for (int k = 1; k <= dbhClassCount; ++k) {
    TSeriesItem p;
    p.x = pointX(k);
    p.y = status[k] > 0 ? status[k] : fn[k];
    p.colour = computedMeanColour;
    computedMeans.items.push_back(p);
  }
  f.rows[2] = f.rows[1];
  f.built = true;
}

void buildFunctions(TFunctionsState& s, const TClassSums& sums, TSeriesSet& series, const std::string& volEnhetStr) {
  TSeries& vu = series[functionseries::volumeComputed];
  vu.view = functionseries::volumeChart;
  buildClassFunction(s.medelvolArr, sums.volume, sums.count, 1000, vu);
  TSeries& hu = series[functionseries::heightComputed];
  hu.view = functionseries::heightChart;
  buildClassFunction(s.medelhojdArr, sums.height, sums.count, 100, hu);
  showVolumeFunction(s, series, volEnhetStr);
  showHeightFunction(s, series);
}

void showVolumeFunction(TFunctionsState& s, TSeriesSet& series, const std::string& volEnhetStr) {
  showFunction(s.medelvolArr, s.sgVolymAvverkade, 4, volumeTitle(volEnhetStr), series[functionseries::volumeLine],
               series[functionseries::volumePoints], functionseries::volumeChart);
}

void showHeightFunction(TFunctionsState& s, TSeriesSet& series) {
  showFunction(s.medelhojdArr, s.sgVolymAvverkade, 5, heightTitle(), series[functionseries::heightLine],
               series[functionseries::heightPoints], functionseries::heightChart);
}

namespace {
std::optional<Layer> pointsOf(const std::string& chart) {
  if (chart == functionseries::volumeChart) return functionseries::volumePoints;
  if (chart == functionseries::heightChart) return functionseries::heightPoints;
  return std::nullopt;
}
}  // namespace

void functionChartMouseDown(TSeriesSet& series, const std::string& chart, int pointIndex) {
  const std::optional<Layer> points = pointsOf(chart);
  if (!points || pointIndex < 0) return;
  TSeries& pts = series[*points];
  if (static_cast<size_t>(pointIndex) >= pts.items.size()) return;
  pts.items[static_cast<size_t>(pointIndex)].colour = oliveColour;
}

bool functionChartMouseUp(TFunctionsState& s, TSeriesSet& series, const std::string& chart, double y,
                          const std::string& volEnhetStr) {
  const std::optional<Layer> points = pointsOf(chart);
  if (!points || !std::isfinite(y)) return false;
  const TSeries& pts = series[*points];
  const TSeriesItem* olive = nullptr;
  for (const auto& p : pts.items)
    if (p.colour == oliveColour) olive = &p;
  if (!olive) return false;
  const double X = olive->x;
  int index = X == 20 ? 1 : static_cast<int>(roundHalfEven(X / 20 - 0.5));
  if (index < 1 || index > dbhClassCount) return false;
  if (chart == functionseries::volumeChart) {
    s.medelvolArr.rows[2][index] = roundTo(y, 1000);
    showVolumeFunction(s, series, volEnhetStr);
  } else {
    s.medelhojdArr.rows[2][index] = roundTo(y, 100);
    showHeightFunction(s, series);
  }
  return true;
}

void resetClassFunction(TClassFunction& f) { f.rows[2] = f.rows[1]; }

}  // namespace quorvik
