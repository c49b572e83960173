// The stand density along the strip roads.
//
// Trees that stood in the strip road are felled however dense the stand is,
// so the basal area the harvester took out of the road line per length of
// road tells how dense the stand was before the thinning. Every positioned
// stem is classed by its boom angle (or its fuel flag) as a strip road tree,
// a tree between the strip roads or neither, and added to its stem group.
// From every group the road network is walked outwards, wave by wave, until a
// stretch of road of the chosen length is covered; the strip road trees of
// the groups met on the way, per the chosen length of road, are the group's
// density. Each calculation area summarises the stretches that start in it
// with a trimmed mean, which the prognosis of the remaining stand reads.
#include "analysis/striproads/tathet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>

#include "analysis/area/areagrid.h"
#include "analysis/calcareas/calcareas.h"
#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

namespace tathet {

double basalArea(int dbhMm) {
  const double d = dbhMm;
  return std::numbers::pi / 4 * d * d / 1000000;
}

int signedCraneAngle(int degrees) {
  int a = degrees % 360;
  if (a < 0) a += 360;
  return a > 180 ? a - 360 : a;
}

bool offsetCraneAngles(std::string_view manufacturer) {
  return manufacturer == "Komatsu" || manufacturer == "EcoLog";
}

bool isStripRoadTree(int craneAngle, int G, std::string_view manufacturer, bool byFuelFlag, int bioAdapt) {
  if (byFuelFlag) return bioAdapt > 0;
  const int a = signedCraneAngle(craneAngle);
  if (offsetCraneAngles(manufacturer)) return -G - 2 <= a && a <= G - 2;
  return std::abs(a) <= G;
}

bool isBetweenRoadsTree(int craneAngle, int M) { return std::abs(signedCraneAngle(craneAngle)) > M; }

TrimRange trimRange(int n, int upperPercent, int lowerPercent) {
  // ceil(n x p / 100) in whole numbers: exact at the boundaries (4 x 75 % is 3).
  auto index = [n](int percent) {
    const std::int64_t v = (std::int64_t{n} * percent + 99) / 100;
    return static_cast<int>(std::min<std::int64_t>(v, n - 1));
  };
  return {index(lowerPercent), index(upperPercent)};
}

std::string speciesMix(const std::array<double, 6>& row) {
  if (!(row[0] > 0)) return {};
  std::string mix;
  for (std::size_t k = 1; k <= 5; ++k) {
    if (k > 1) mix += '-';
    mix += std::to_string(roundHalfEven(100 * row[k] / row[0]));
  }
  return mix;
}

}  // namespace tathet

namespace {

using colours::silver;
const char* const chartStickvagar = "chartStickvagar";
constexpr Layer layerGy = Layer::SerTathetGy;
constexpr Layer layerSt = Layer::SerTathetSt;
constexpr Layer layerGyAreas = Layer::SerTathetGyTGLBerYta;
constexpr Layer layerStAreas = Layer::SerTathetStTGLBerYta;

template <class T>
double trimmedMean(std::vector<T>& values, int n, const tathet::TrimRange& r) {
  std::sort(values.begin(), values.begin() + n);
  double sum = 0;
  for (int k = r.lo; k <= r.hi; ++k) sum += static_cast<double>(values[static_cast<std::size_t>(k)]);
  return sum / (r.hi - r.lo + 1);
}

}  // namespace

int densityEditValue(const std::string& text, int fallback) { return tathet::editValue(text).value_or(fallback); }

std::string densityEditText(const std::string& text, int fallback) {
  return tathet::editValue(text) ? std::string(trim(text)) : std::to_string(fallback);
}

void setDensityLayersActive(const TDensityState& density, const TChildControls& controls, TSeriesSet& series) {
  const bool gy = density.PnlTathetVisible && controls.RBTathetGy;
  const bool st = density.PnlTathetVisible && controls.RBTathetSt;
  series[layerGy].active = series[layerGyAreas].active = gy;
  series[layerSt].active = series[layerStAreas].active = st;
}

void computeStripRoadDensity(TDensityState& density, TStripRoadState& roads, const TDensityInputs& in) {
  TSeriesSet& series = in.series;
  std::vector<TypeDefs::TCluster>& clusters = in.clusters;
  const TChildControls& controls = in.controls;
  const TDensityDefaults& d = in.defaults;
  const TAreaGrid& areaGrid = in.areaGrid;
  // 1. The layers and the groups start empty.
  for (const Layer name : {layerGy, layerSt, layerGyAreas, layerStAreas}) {
    TSeries& s = series[name];
    s.clear();
    s.view = chartStickvagar;
    s.kind = SeriesKind::Arrow;
  }
  series[layerGyAreas].kind = series[layerStAreas].kind = SeriesKind::Bubble;
  setDensityLayersActive(density, controls, series);
  for (TypeDefs::TStemGroup& g : roads.stemGroupArr) {
    g.trslSvMSv = {};
    g.StN = 0;
    g.sumLength = 0;
    g.tathetGy = 0;
    g.tathetSt = 0;
    g.tathetGroupArr.clear();
  }

  // 2. The calculation areas (the summary cluster, last, is not one of them).
  const std::size_t clusterCount = clusters.empty() ? 0 : clusters.size() - 1;
  bool anyArea = false;
  for (std::size_t ci = 0; ci < clusterCount; ++ci)
    for (TypeDefs::TSubCluster& a : clusters[ci].subClusters) {
      a.trslSvMSv = {};
      a.tathetGyArr.clear();
      a.tathetStArr.clear();
      a.antGrupper = 0;
      a.tathetGy = 0;
      a.tathetSt = 0;
      anyArea = true;
    }
  if (!anyArea) {
    in.showMessage(sel("Det finns inga beräkningsytor för objektet. Täthetsmått kan endast beräknas för beräkningsytor.",
                    "No calcualtion areas for object. Density values only estinmated for calculation areas.",
                    "Det finns inga beregningsflater för objektet. Täthetsmått kan endast beräknas för "
                    "beregningsflater.",
                    "", "F"));
    return;
  }
  auto describedCluster = [&](int ci) {
    return ci >= 0 && static_cast<std::size_t>(ci) < clusterCount && clusters[static_cast<std::size_t>(ci)].uttBeskr;
  };

  // 3. The boom-angle window and its explanation.
  const int G = densityEditValue(controls.LblEdKranvSvTrsl, d.kranvSvTrsl);
  const int M = densityEditValue(controls.LblEdKranvMSvTrsl, d.kranvMSvTrsl);
  const bool offset = tathet::offsetCraneAngles(in.manufacturer);
  auto swedish = [](const std::string& t) { return sel(t, t, t, "", "F"); };
  if (offset) {
    const std::string lo = std::to_string(-G - 2), hi = std::to_string(G - 2);
    const std::string hint = swedish("Data fr Komatsu varför den använder gränsintervallet +" + hi + " till " + lo +
                                     " grader.");
    density.Label44Hint = density.LblEdKranvSvTrslHint = hint;
    in.Label46 = swedish("(Inom " + lo + " och +" + hi + " grader.)");
    in.Label47 = swedish("Kranvinklar för stickväg:      " + lo + " till +" + hi + " grader.");
  } else {
    const std::string g = std::to_string(G);
    density.Label44Hint.clear();
    density.LblEdKranvSvTrslHint.clear();
    in.Label46 = swedish("(Inom -" + g + " och +" + g + " grader.)");
    in.Label47 = swedish("Kranvinklar för stickväg:      -" + g + " till +" + g + " grader.");
  }
  in.Label47Width = 200;

  // 4. Every positioned, grouped stem of a described cluster into its group.
  const bool byFuel = controls.CBBransleSv;
  for (const TypeDefs::TStem& s : in.stems) {
    if (s.stemCoord.RT90X <= 0 || s.stemGr < 0 || static_cast<std::size_t>(s.stemGr) >= roads.stemGroupArr.size() ||
        !describedCluster(s.cluster))
      continue;
    TypeDefs::TStemGroup& g = roads.stemGroupArr[static_cast<std::size_t>(s.stemGr)];
    const double b = tathet::basalArea(s.dbh);
    const bool species = s.trslFS >= 1 && s.trslFS <= 5;
    if (tathet::isStripRoadTree(s.stemCoord.craneAngle, G, in.manufacturer, byFuel, s.bioAdapt)) {
      g.trslSvMSv[0][0] += b;
      if (species) g.trslSvMSv[0][s.trslFS] += b;
      g.StN += 1;
    }
    if (tathet::isBetweenRoadsTree(s.stemCoord.craneAngle, M)) {
      g.trslSvMSv[1][0] += b;
      if (species) g.trslSvMSv[1][s.trslFS] += b;
    }
  }

  // 5. The stretch of every stop with a link.
  const int stretch = densityEditValue(controls.LblEdDelstracka, d.delstracka);
  const int perMetres = densityEditValue(controls.LblEdTathetMeter, d.tathetMeter);
  TSeries& gyArrows = series[layerGy];
  TSeries& stArrows = series[layerSt];
  const std::size_t groupCount = roads.stemGroupArr.size();
  std::vector<char> visited(groupCount, 0);
  for (std::size_t c = 0; c < groupCount; ++c) {
    TypeDefs::TStemGroup& C = roads.stemGroupArr[c];
    if (C.connGroups.empty() || C.extraPoint) continue;
    // 5.1 - 5.2 Waves outwards along recorded link lengths.
    std::vector<int>& reached = C.tathetGroupArr;
    reached.push_back(static_cast<int>(c));
    visited[c] = 1;
    double gy = 0;
    std::int64_t st = 0;
    std::size_t waveBegin = 0;
    for (;;) {
      const std::size_t waveEnd = reached.size();
      double waveLength = 0;
      for (std::size_t k = waveBegin; k < waveEnd; ++k) {
        // reached grows while its earlier entries are read: index, never hold a reference.
        const std::size_t from = static_cast<std::size_t>(reached[k]);
        for (const auto& [otherIndex, length] : roads.stemGroupArr[from].connGroups) {
          if (!(length > 0) || !(otherIndex >= 0) || otherIndex >= static_cast<double>(groupCount)) continue;
          const auto other = static_cast<std::size_t>(otherIndex);
          if (visited[other]) continue;
          visited[other] = 1;
          reached.push_back(static_cast<int>(other));
          C.sumLength += length;
          waveLength += length;
          gy += roads.stemGroupArr[other].trslSvMSv[0][0];
          st += roads.stemGroupArr[other].StN;
        }
      }
      waveBegin = waveEnd;
      if (C.sumLength >= stretch || !(waveLength > 0)) break;
    }
    for (int g : reached) visited[static_cast<std::size_t>(g)] = 0;
    C.tathetGy = gy;
    C.tathetSt = static_cast<int>(st);

    // 5.3 A stretch shorter than asked for has no density. Neither has one
    // without any length (a stretch length of 0 is reached at once).
    if (C.sumLength < stretch || !(C.sumLength > 0)) continue;
    C.tathetGy = perMetres * gy / C.sumLength;
    C.tathetSt = static_cast<int>(roundHalfEven(static_cast<double>(st) * perMetres / C.sumLength));

    // 5.4 The calculation area of the group's square.
    RGB colour = silver;
    if (!areaGrid.empty() && areaGrid.squareSize() > 0) {
      const TSquareIndex at = areaGrid.squareOf(C.X, C.Y);  // the group's X is an easting, its Y a northing
      const TypeDefs::TGridData& sq = areaGrid.at(at.i, at.j);
      if (sq.area > 0 && describedCluster(sq.clusterIndex) && sq.subClusterIndex >= 0 &&
          static_cast<std::size_t>(sq.subClusterIndex) < clusters[static_cast<std::size_t>(sq.clusterIndex)].subClusters.size()) {
        TypeDefs::TSubCluster& a =
            clusters[static_cast<std::size_t>(sq.clusterIndex)].subClusters[static_cast<std::size_t>(sq.subClusterIndex)];
        colour = calcAreaColour(sq.subClusterIndex);
        a.tathetGyArr.push_back(C.tathetGy);
        a.tathetStArr.push_back(C.tathetSt);
        a.antGrupper += 1;
        for (std::size_t r = 0; r < 2; ++r)
          for (std::size_t k = 0; k < 6; ++k) a.trslSvMSv[r][k] += C.trslSvMSv[r][k];
      }
    }

    // 5.5 One short arrow per counted stretch.
    TSeriesItem item;
    item.x = C.X, item.y = C.Y, item.x2 = C.X + 2.0, item.y2 = C.Y + 2.0, item.colour = colour;
    item.label = std::to_string(roundHalfEven(C.tathetGy));
    gyArrows.items.push_back(item);
    item.label = std::to_string(C.tathetSt);
    stArrows.items.push_back(std::move(item));
  }

  // 6. The trimmed mean of every calculation area's stretches.
  int U = densityEditValue(controls.LblEdOvrePercentil, d.ovrePercentil);
  int L = densityEditValue(controls.LblEdNedrePercentil, d.nedrePercentil);
  // A lower percentile above the upper one would leave nothing to average:
  // it is taken as the default, as Enter in the edit would make it.
  if (L > U) L = d.nedrePercentil;
  if (L > U || L < 0) L = 0;
  TSeries& gyAreas = series[layerGyAreas];
  TSeries& stAreas = series[layerStAreas];
  const std::string prefix = sel("Gy: ", "BA: ", "Gy:", "", "F");
  // An area with counted stretches lies on a harvested square and so has area.
  for (const auto& entry : describedCalcAreas(clusters, SummaryEntry::Skipped)) {
    TypeDefs::TSubCluster& a = *entry.area;
    const int n = a.antGrupper;
    if (n <= 0) continue;
    const tathet::TrimRange r = tathet::trimRange(n, U, L);
    a.tathetGy = static_cast<double>(roundHalfEven(100 * trimmedMean(a.tathetGyArr, n, r))) / 100;
    a.kv30 = a.tathetGy;
    a.tathetSt = static_cast<int>(roundHalfEven(trimmedMean(a.tathetStArr, n, r)));
    for (std::size_t i = 0; i < 2; ++i) a.TGLSvMSv[i] = tathet::speciesMix(a.trslSvMSv[i]);

    const RGB colour = calcAreaColour(entry.index);
    const TGridPoint centre = areaGrid.centre(a.xMid, a.ymid);
    const double e = centre.easting;
    const double nn = centre.northing;
    const std::string mix = "\r\nSv: " + a.TGLSvMSv[0] + "\r\nMSv: " + a.TGLSvMSv[1];
    TSeriesItem item;
    item.x = e, item.y = nn, item.x2 = 10, item.colour = colour;
    item.label = prefix + numText(a.tathetGy) + mix;
    gyAreas.items.push_back(item);
    item.label = prefix + std::to_string(a.tathetSt) + mix;
    stAreas.items.push_back(std::move(item));
  }
}

bool densityLayersHoldItems(const TSeriesSet& series) {
  for (const Layer name : {layerGy, layerSt, layerGyAreas, layerStAreas})
    if (const TSeries* s = series.find(name); s && !s->items.empty()) return true;
  return false;
}

void densityDisplayOff(TChildControls& controls, TSeriesSet& series) {
  if (!densityLayersHoldItems(series)) return;
  if (controls.RBTathetGy) {
    controls.RBTathetGy = false;
    series[layerGy].active = series[layerGyAreas].active = false;
  } else if (controls.RBTathetSt) {
    controls.RBTathetSt = false;
    series[layerSt].active = series[layerStAreas].active = false;
  }
}

}  // namespace quorvik
