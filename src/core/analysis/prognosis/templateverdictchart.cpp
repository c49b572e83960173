// The thinning-template chart (ChartGmall) of the key-figure panel: the
// template's colour bands around the shown areas' dominant heights, the
// stand before and after the thinning as points, and one arrow per area from
// before to after.
#include <algorithm>
#include <climits>
#include <cmath>

#include "analysis/calcareas/siteindex.h"
#include "analysis/prognosis/templateverdict.h"
#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

namespace {

constexpr RGB black{0, 0, 0};
using colours::green, colours::red, colours::silver, colours::white, colours::yellow;
constexpr RGB lightRed{255, 128, 128};
constexpr RGB grey{128, 128, 128};  // a remaining point without grade class

constexpr const char* chartName = "ChartGmall";

bool hasSeries(const TTemplateChart& chart, const std::optional<TLayerKey>& key) {
  return key && std::any_of(chart.seriesTags.begin(), chart.seriesTags.end(),
                            [&](const auto& st) { return st.first == *key; });
}

}  // namespace

void verdict::DrawTemplateChart(const std::vector<TypeDefs::TCluster>& clusters, int clusterIndex, int areaIndex,
                                const TypeDefs::TInst& rules, TTemplateChart& chart, TSeriesSet& series,
                                TTemplateChartState& state, RGB& prognosisLabelColour) {
  if (clusterIndex < 0 || static_cast<std::size_t>(clusterIndex) >= clusters.size()) return;
  const auto& areas = clusters[static_cast<std::size_t>(clusterIndex)].subClusters;
  if (areaIndex < 0 || static_cast<std::size_t>(areaIndex) >= areas.size()) return;
  const TypeDefs::TSubCluster& a = areas[static_cast<std::size_t>(areaIndex)];
  if (!(a.area > 0)) return;
  const bool F = state.first;
  const double H = a.OH, A = a.area;

  auto removeSeries = [&](TLayerKey name) {
    TSeries& s = series[name];
    s.clear();
    s.active = false;
  };
  auto createSeries = [&](TLayerKey name, SeriesKind kind, int tag) -> TSeries& {
    TSeries& s = series[name];
    s.clear();
    s.kind = kind;
    s.view = chartName;
    s.active = true;
    s.order = static_cast<int>(chart.seriesTags.size());
    chart.seriesTags.emplace_back(name, tag);
    return s;
  };

  // 1. Texts.
  std::string N;
  if (languageCode() == langNorwegian)
    N = "(Norsk " + siteindex::norwegianSiteClass(a.SI, a.domTrsl ? std::string(1, a.domTrsl) : std::string()) + ")";
  std::string M;
  for (char c : a.gModell) {
    if (c == '/')
      M += ", ";
    else
      M += c;
  }
  chart.visible = true;
  chart.title.clear();
  chart.titleFontSize = 8;

  // 2. The title names the template path and the model.
  if (F) {
    chart.titleOutline = true;
    chart.title = a.instIndexPath + M + "\r" + N;
    const bool densityModel = M == ", 2021";
    chart.titleColour = densityModel ? green : yellow;
    chart.titleOutlineColour = densityModel ? colours::white : black;
    chart.titleOutlineWidth = 3;
  }

  // 3. The first area clears the chart; a further area drops the bands and
  //    points and keeps the arrows.
  std::vector<std::pair<TLayerKey, int>> kept;
  for (const auto& [name, tag] : chart.seriesTags) {
    if (F || tag == 1)
      removeSeries(name);
    else
      kept.emplace_back(name, tag);
  }
  chart.seriesTags = std::move(kept);

  // 4. Axes.
  if (rules.gMallGy) {
    chart.leftAxisTitle = sel("Grundyta (m2/ha)", "Basal area (m2/ha)", "Grunnflatesum (m2/ha)", "", "Pohjapinta-ala (m2/ha)");
    chart.leftAxisMaximum = 40;
    chart.leftAxisIncrement = 4;
  } else {
    chart.leftAxisTitle = sel("Stammar / ha", "Stems/ha", "Stammer/ha", "", "F");
    chart.leftAxisMaximum = 2500;
    chart.leftAxisIncrement = 500;
  }
  chart.bottomAxisTitle = sel("Övre höjd (m)", "Dominant height (m)", "Overhøyde (m)", "", "Valtapituus (m)");

  // The species part the verdict found.
  const TypeDefs::TTrslGMall* part = nullptr;
  if (a.instIndexArr[0] >= 0 && a.instIndexArr[1] >= 0 &&
      static_cast<std::size_t>(a.instIndexArr[0]) < rules.gMallArr.size()) {
    const auto& parts = rules.gMallArr[static_cast<std::size_t>(a.instIndexArr[0])].trslGMallArr;
    if (static_cast<std::size_t>(a.instIndexArr[1]) < parts.size()) part = &parts[static_cast<std::size_t>(a.instIndexArr[1])];
  }

  if (!part) {
    // 5. Outside every template.
    chart.title = sel("Utanför mall", "Outside thinning schedule", "Utanför mall", "", "F");
    chart.titleFontSize = 12;
    chart.titleColour = red;
    chart.titleOutline = true;
    chart.titleOutlineColour = colours::white;
    chart.titleOutlineWidth = 3;
    chart.topAxisTitle.clear();
  } else {
    // 6.1 The height axis covers every shown area.
    state.heightMax = std::max<int>(state.heightMax, static_cast<int>(roundHalfEven(H + 1)));
    state.heightMin = std::min<int>(state.heightMin, static_cast<int>(roundHalfEven(H - 1)));

    // 6.2 The bands between the template's curves, from H - 1 to H + 1 m.
    if (F) {
      state.bandSeries.clear();
      int highestInterval = -1;
      const int intervalOfH = verdict::heightInterval(*part, H);
      for (int step = 0; step <= 20; ++step) {
        const double v = H - 1 + step * 0.1;
        const int iv = languageCode() == langLatvian ? intervalOfH : verdict::heightInterval(*part, v);
        if (iv < 0) continue;
        const auto& curves = part->OHIntervallArr[static_cast<std::size_t>(iv)].funkFargArr;
        if (iv > highestInterval) {
          highestInterval = iv;
          for (std::size_t i = 0; i < curves.size(); ++i) {
            const TLayerKey name = templateBandLayer(static_cast<int>(state.bandSeries.size()));
            createSeries(name, SeriesKind::Area, 1);
            state.bandSeries.push_back(name);
          }
        }
        // The lowest positive curve goes to the last series (drawn on top),
        // the next to the one before it, so that each band shows the colour
        // of the curve below it.
        int next = static_cast<int>(state.bandSeries.size()) - 1;
        for (std::size_t i = 0; i < curves.size() && next >= 0; ++i) {
          const double value = verdict::curveValue(curves[i], v);
          if (!(value > 0)) continue;
          RGB colour;
          if (i > 0)
            colour = verdict::colourOf(curves[i - 1][0]);
          else
            colour = step == 0 ? black : verdict::colourOf(curves.back()[0]);
          TSeriesItem item;
          item.x = v;
          item.y = value;
          item.colour = colour;
          series[state.bandSeries[static_cast<std::size_t>(next)]].items.push_back(item);
          --next;
        }
      }
      state.pointSeries = Layer::ChartGmallPoints;
      createSeries(*state.pointSeries, SeriesKind::Point, 1);
    }
    const bool points = hasSeries(chart, state.pointSeries);

    // 6.3 The remaining stand, in the colour of its grade class.
    const auto& kvar = a.trslKvarArr[0];
    const auto& removed = a.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses];
    const double remaining = rules.gMallGy ? kvar[1] / A : kvar[0] / A;
    const RGB gradeColour = verdict::gradeColour(a, rules).value_or(grey);
    if (points) series[*state.pointSeries].items.push_back(TSeriesItem{H, remaining, 0, 0, gradeColour, ""});
    prognosisLabelColour = gradeColour;

    // 6.4 The stand before; light red when it was too tall for its stem count.
    const double before = rules.gMallGy ? (removed[1] + kvar[1]) / A : (removed[0] + kvar[0]) / A;
    RGB beforeColour = silver;
    if (!part->maxOHArr.empty()) {
      int limit = -1;
      for (std::size_t i = 0; i < part->maxOHArr.size(); ++i) {
        if (!(part->maxOHArr[i].first < a.trslForeArr[0][0])) break;
        limit = static_cast<int>(i);
      }
      if (limit >= 0 && H > part->maxOHArr[static_cast<std::size_t>(limit)].second) beforeColour = lightRed;
    }
    if (points) series[*state.pointSeries].items.push_back(TSeriesItem{H, before, 0, 0, beforeColour, ""});

    // 6.5 The arrow from before to after.
    if (F) {
      state.arrowSeries = Layer::ChartGmallArrows;
      createSeries(*state.arrowSeries, SeriesKind::Arrow, 0);
    } else {
      prognosisLabelColour = colours::white;
    }
    if (hasSeries(chart, state.arrowSeries))
      series[*state.arrowSeries].items.push_back(TSeriesItem{H, before, H, remaining, calcAreaColour(areaIndex),
                                                            calcAreaName(clusterIndex, areaIndex)});
  }

  // 7. The height axis.
  chart.bottomAxisMinimum = 0;
  if (part) {
    chart.bottomAxisMaximum = state.heightMax;
    chart.bottomAxisMinimum = state.heightMin;
  }
  state.first = false;
}

}  // namespace quorvik
