// The workspace's side of the prognosis and the template verdicts: it hands
// the stages its calculation areas, rules, controls and map layers, and shows
// what they report.
#include <cmath>

#include "analysis/prognosis/prognosis.h"
#include "analysis/prognosis/templateverdict.h"
#include "common/language.h"
#include "common/numtext.h"
#include "workspace/childform.h"

namespace quorvik {

namespace {

verdict::TVerdictGrid verdictGrid(const TChildForm& w) {
  return verdict::TVerdictGrid{w.areaGrid, w.xKey, w.yKey, w.clusters, w.uttBeskrivningar};
}

// The own basal area before thinning: the whole number in its edit, when chosen.
std::optional<int> ownBasalArea(const TChildControls& controls) {
  if (controls.CBAnvandEgenGy)
    if (const auto v = parseDouble(controls.LblEdEgenGy); v && std::isfinite(*v) && *v >= 1 && *v < 1e6)
      return static_cast<int>(*v);
  return std::nullopt;
}

}  // namespace

void TChildForm::PrognoseRemainingStand() {
  CBAnvLaserTag = false;
  prognosis::TPrognosisContext ctx;
  ctx.kranvinkel = kranvinkel;
  ctx.onlyDomHeightModel = env_.settings->ChkBxOnlyDomHeightModel;
  ctx.useLaser = controls.CBAnvLaser;
  ctx.laserOutdated = &CBAnvLaserTag;
  // The strip roads and their density are computed for the whole object at
  // once; an area they give no density keeps kv30 -1, and running them again
  // for the next such area would give the same. When another stem choice was
  // active, the first request only switches back to all stems.
  bool densityDone = false;
  ctx.ensureDensity = [this, &densityDone] {
    if (!densityDone) densityDone = detectStripRoadsOnDemand();
  };
  prognosis::PrognoseRemainingStand(clusters, analysisRules(), ctx);

  if (CBAnvLaserTag)
    showMessage(sel("Laserdata kan vara föråldrat då beräknad hgv har skiljt sig mer än 35 % från hgv i laserdata",
                    "Laserdata too old!", "Laserdata föråldrat", "", "F"));
}

void TChildForm::TemplateVerdict(int clusterIndex, int areaIndex) {
  verdict::TemplateVerdict(clusters, clusterIndex, areaIndex, analysisRules(), ownBasalArea(controls));
}

void TChildForm::DrawTemplateLayer() {
  verdict::DrawTemplateLayer(clusters, verdictGrid(*this), analysisRules(), ownBasalArea(controls), series[Layer::SerGmall]);
}

void TChildForm::DrawGradeLayer() {
  verdict::DrawGradeLayer(verdictGrid(*this), analysisRules(), series[Layer::SerGallringsstyrka]);
}

void TChildForm::RefreshTemplateVerdicts() {
  DrawTemplateLayer();
  DrawGradeLayer();
  // The area labels and the key-figure panel show what the verdicts now say
  // (the panel once it shows anything).
  LabelCalculationAreas();
}

void TChildForm::DrawTemplateChart(int clusterIndex, int areaIndex, TTemplateChartState& state) {
  verdict::DrawTemplateChart(clusters, clusterIndex, areaIndex, analysisRules(), ChartGmall, series, state,
                             LblPrognosBeskr2Colour);
}

}  // namespace quorvik
