// The workspace's side of the key-figure panel: it hands the panel the
// calculation areas and the object's facts, keeps the area shown and the
// map's pick, and draws the template chart of the shown areas.
#include <algorithm>

#include "analysis/panel/presentcalcarea.h"
#include "workspace/childform.h"

namespace quorvik {

TKeyFigureInputs TChildForm::keyFigureInputs() const {
  return TKeyFigureInputs{clusters,   areaGrid,          currentCluster,          currentSubCluster,
                          kranvinkel, analysisRules(),   stemRead.hansynStArr,    totAreal};
}

TKeyFigurePanel TChildForm::keyFigurePanel(int r, int q, const std::vector<std::pair<int, int>>& picked,
                                           const TChildControls& c) const {
  return quorvik::keyFigurePanel(keyFigureInputs(), r, q, picked, c);
}

void TChildForm::PresentCalcArea(int r, int q) {
  if (clusters.empty()) return;
  TKeyFigureState& k = keyFigures;
  k.RBUttagTag = r;
  k.RBKvarTag = q;
  // The template chart, and the status colour it sets, start afresh.
  ChartGmall.visible = false;
  LblPrognosBeskr2Colour = colours::white;
  k.keyPanel = keyFigurePanel(r, q, valdaYtorArr, controls);
  if (!k.keyPanel.LblEdAlder.empty()) controls.LblEdAlder = k.keyPanel.LblEdAlder;
  drawKeyFigureLayers(k.keyPanel, keyFigureInputs(), laserGrid, series);

  // The template chart of the shown areas that have a prognosis.
  TTemplateChartState state;
  if (!k.keyPanel.weighed) {
    if (calcAreaExists(clusters, r, q) &&
        clusters[static_cast<std::size_t>(r)].subClusters[static_cast<std::size_t>(q)].successful)
      DrawTemplateChart(r, q, state);
  } else {
    for (const auto& [ci, ai] : k.keyPanel.included)
      if (clusters[static_cast<std::size_t>(ci)].subClusters[static_cast<std::size_t>(ai)].successful)
        DrawTemplateChart(ci, ai, state);
  }

  CBHansynTabellClick();
}

void TChildForm::CBHansynTabellClick() { fillKeyFigureTable(keyFigures, controls); }

void TChildForm::SerPrognosClick(const std::string& label, bool rightButton) {
  const auto area = calcAreaOfLabel(label, clusters);
  if (!area) return;
  if (rightButton) {
    if (std::find(valdaYtorArr.begin(), valdaYtorArr.end(), *area) == valdaYtorArr.end()) valdaYtorArr.push_back(*area);
  } else {
    valdaYtorArr.assign(1, *area);
  }
  // Picking every calculation area of the object shows them all together.
  const int areas = describedCalcAreaCount(clusters);
  if (static_cast<int>(valdaYtorArr.size()) < areas || areas == 1) {
    PresentCalcArea(valdaYtorArr.front().first, valdaYtorArr.front().second);
  } else {
    valdaYtorArr.clear();
    PresentCalcArea(static_cast<int>(clusters.size()) - 1, 0);
  }
}

bool TChildForm::CalcAreaMarkerClick(TLayerKey name, std::size_t index, bool rightButton) {
  if (!takesCalcAreaClicks(name)) return false;
  const TSeries* s = series.find(name);
  if (!s || index >= s->items.size()) return false;
  const std::string& label = s->items[index].label;
  if (!calcAreaOfLabel(label, clusters)) return false;
  SerPrognosClick(label, rightButton);
  return true;
}

void TChildForm::PresentSelection() {
  // A selected area that the division no longer holds is dropped from the selection.
  std::erase_if(valdaYtorArr, [this](const std::pair<int, int>& a) {
    return !calcAreaStillShown(clusters, a.first, a.second);
  });
  if (describedCalcAreaCount(clusters) == 0) {
    // Nothing to show: no caption, figures or squares of areas that are gone.
    keyFigures.RBUttagTag = keyFigures.RBKvarTag = -1;
    keyFigures.keyPanel = TKeyFigurePanel{};
    keyFigures.SGNyckeltalTrsl = TKeyFigureTable{};
    series[Layer::SerValdaYtor].clear();
    series[Layer::SerLaser].clear();
    for (int s = 1; s < 6; ++s) series[dbhLayer(s)].clear();
    series[dbhRemovalShareSeries].clear();
    ChartGmall.visible = false;
    LblPrognosBeskr2Colour = colours::white;
    return;
  }
  if (valdaYtorArr.empty())
    PresentCalcArea(static_cast<int>(clusters.size()) - 1, 0);
  else
    PresentCalcArea(valdaYtorArr.front().first, valdaYtorArr.front().second);
}

void TChildForm::BtnTotPrognosClick() {
  if (clusters.size() < 2) return;
  valdaYtorArr.clear();
  PresentCalcArea(static_cast<int>(clusters.size()) - 1, 0);
}

void TChildForm::RefreshKeyFigures() {
  TKeyFigureState& k = keyFigures;
  if (k.RBUttagTag < 0 || clusters.empty()) return;
  // All areas stay all areas (the summary cluster's index moves with the
  // number of clusters); a shown area that a new division took away, or
  // merged into another, gives way to all areas.
  if (k.keyPanel.all || !calcAreaStillShown(clusters, k.RBUttagTag, k.RBKvarTag)) {
    k.RBUttagTag = static_cast<int>(clusters.size()) - 1;
    k.RBKvarTag = 0;
  }
  PresentCalcArea(k.RBUttagTag, k.RBKvarTag);
}

void TChildForm::RBUttagClick() { RefreshKeyFigures(); }

}  // namespace quorvik
