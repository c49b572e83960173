// The workspace's side of the calculation areas: the division, its removal
// description and site index. It hands the stages the grid, the stems and
// the object's facts, runs them in their order and shows what they return.
#include <algorithm>
#include <cmath>
#include <exception>

#include "analysis/calcareas/calcareas.h"
#include "analysis/calcareas/removal.h"
#include "analysis/calcareas/siteindex.h"
#include "common/numtext.h"
#include "settings/settingsdocument.h"
#include "workspace/childform.h"

namespace quorvik {

const TypeDefs::TInst& TChildForm::analysisRules() const {
  return env_.inst ? *env_.inst : defaultInst();
}

void TChildForm::ClusterPrognosis() {
  const TypeDefs::TInst& rules = analysisRules();

  // 1. A new division: no areas, no selection.
  series[Layer::SerPrognos].clear();
  series[Layer::SerValdaYtor].clear();
  series[Layer::SerLaser].clear();
  valdaYtorArr.clear();
  calcAreas.subClCount = 0;
  currentCluster = currentSubCluster = -1;

  // 2. and 3. Clusters of touching squares; which are described, which get a prognosis.
  if (formClusters(areaGrid, stems, clusters, rules, uttBeskrivningar, kvarPrognoser)) {
    // 5. Dominant heights and the first calculation areas: one per square.
    seedCalcAreas(areaGrid, clusters, rules);
    // 6. Merging.
    for (std::size_t ci = 0; ci < clusters.size(); ++ci)
      if (clusters[ci].uttBeskr) ReduceSubAreas(static_cast<int>(ci));
    // 7. The summary.
    SummariseSubAreas();
    // 8. Laser data.
    if (!laserGrid.empty()) AttachLaserCells();
    // 9. What was taken out, and what remains.
    DescribeRemoval();
    if (kvarPrognoser) PrognoseRemainingStand();
    // 10. Mean height and diameter of the removal; areas too small for a prognosis.
    calcAreas.subClCount = finishCalcAreas(clusters, rules);
  }
  // An object without calculation areas says why, once (a recomputation
  // that leaves it without them again does not repeat it).
  calcAreas.noneReason = noCalcAreasReason(clusters, totAreal, calcAreas.minSubClusterArea);
  if (!calcAreas.noneReason.empty()) {
    if (!calcAreas.noneReported) showMessage(calcAreas.noneReason);
    calcAreas.noneReported = true;
  }

  // 11. Age and site index, the verdicts, the current area and the map.
  EstimateSiteIndex();
  RefreshTemplateVerdicts();
  if (areaGrid.inside(xKey, yKey)) {
    const TypeDefs::TGridData& sq = areaGrid.at(xKey, yKey);
    if (sq.clusterIndex >= 0 && sq.subClusterIndex >= 0) {
      currentCluster = sq.clusterIndex;
      currentSubCluster = sq.subClusterIndex;
    }
  }
  // The description labels spoke of the previous division.
  keyFigures.keyPanel.LblPrognosBeskr.clear();
  keyFigures.keyPanel.LblPrognosBeskr2.clear();
  keyFigures.keyPanel.LblPrognosBeskr3.clear();
  DrawCalcAreaLayer();
  LabelCalculationAreas(false);
}

void TChildForm::ReduceSubAreas(int clusterIndex) {
  reduceSubAreas(areaGrid, clusters, clusterIndex, analysisRules(), calcAreas.minSubClusterArea, controls.CBHallIhop);
}

void TChildForm::SummariseSubAreas() { summariseSubAreas(areaGrid, clusters, uttBeskrivningar, kvarPrognoser); }

void TChildForm::AttachLaserCells() { attachLaserCells(areaGrid, laserGrid, clusters); }

void TChildForm::DrawCalcAreaLayer() {
  drawCalcAreaLayer(series[Layer::SerPrognos], areaGrid, clusters, uttBeskrivningar, xKey, yKey);
}

// ---- the division's handlers ----

void TChildForm::runClusterPrognosis() {
  // The division needs the tree heights of the stem-correction results.
  if (!Kestrom) return;
  try {
    ClusterPrognosis();
  } catch (const std::exception&) {
    showMessage("Error at ClusterPrognosis");
    return;
  }
  try {
    PresentSelection();
  } catch (const std::exception&) {
    showMessage("Error at PresentCalcArea");
  }
}

void TChildForm::TrackBar2Change(int position) {
  if (ignore) return;
  controls.TrackBar2 = std::clamp(position, 0, 5);
  const double area = minSubClusterAreaOf(controls.TrackBar2);
  if (std::fabs(area - calcAreas.minSubClusterArea) <= 0.05) return;
  calcAreas.minSubClusterArea = area;
  runClusterPrognosis();
}

void TChildForm::CBAnvLaserClick() {
  if (ignore) return;
  runClusterPrognosis();
}

void TChildForm::CBAnvandEgenGyClick() {
  if (trim(controls.LblEdEgenGy).empty()) controls.CBAnvandEgenGy = false;
  RefreshTemplateVerdicts();
}

void TChildForm::LblEdEgenGyKeyPress(const std::string& text) {
  const auto t = ownBasalAreaText(text);
  if (!t) {
    controls.LblEdEgenGy.clear();
    controls.CBAnvandEgenGy = false;
    return;
  }
  controls.LblEdEgenGy = *t;
  if (controls.CBAnvandEgenGy) RefreshTemplateVerdicts();
}

void TChildForm::LblEdAlderKeyPress(const std::string& text) {
  const auto age = ageFromEdit(text);
  if (!age) return;
  controls.LblEdAlder = std::string(trim(text));
  auto apply = [&](int ci, int ai) {
    if (!isDescribedCalcArea(clusters, ci, ai, SummaryEntry::Included)) return;
    clusters[static_cast<std::size_t>(ci)].subClusters[static_cast<std::size_t>(ai)].alder =
        static_cast<std::uint8_t>(*age);
    SiteIndexFromAge(ci, ai);
  };
  if (valdaYtorArr.empty()) {
    // Without a selection every area takes the age, the summary entry too.
    for (const auto& d : describedCalcAreas(clusters, SummaryEntry::Included)) apply(d.cluster, d.index);
  } else {
    for (const auto& [ci, ai] : valdaYtorArr) apply(ci, ai);
  }
  DrawSiteIndexLayer();
  RefreshTemplateVerdicts();
}

void TChildForm::DescribeRemoval() {
  const removal::TRemovalInputs in{analysisRules(), areaGrid,     controls.rbKranKoord, lastReady,
                                   kranvinkel,      Manufacturer, lat};
  const removal::TBoomWindowLabels labels = removal::DescribeRemoval(in, clusters, stems);
  if (!labels.set) return;
  controls.LblEdKranvSvTrsl = labels.halfWidth;
  Label46 = labels.window;
  Label47 = labels.roadAngles;
  Label47Width = labels.roadAnglesWidth;
}

void TChildForm::EstimateSiteIndex() {
  const bool alwaysThinning = env().settings ? env().settings->chbxAgeAlwaysThinning : true;
  siteindex::EstimateSiteIndex(clusters, analysisRules(), alwaysThinning);
  DrawSiteIndexLayer();
}

void TChildForm::AgeFromSiteIndex(TypeDefs::TSubCluster& a, char letter, double S) {
  siteindex::AgeFromSiteIndex(a, letter, S);
}

void TChildForm::SiteIndexFromAge(int clusterIndex, int areaIndex) {
  siteindex::SiteIndexFromAge(clusters, clusterIndex, areaIndex);
}

void TChildForm::DrawSiteIndexLayer() {
  const siteindex::TSiteIndexGrid in{areaGrid, xKey, yKey, clusters};
  siteindex::DrawSiteIndexLayer(in, series[Layer::SerSI], series[Layer::SerRutaSIText]);
}

std::string TChildForm::NorwegianSiteClass(int siteIndex, const std::string& letter) const {
  return siteindex::norwegianSiteClass(siteIndex, letter);
}

}  // namespace quorvik
