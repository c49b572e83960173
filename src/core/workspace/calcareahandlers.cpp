// The workspace's side of the calculation areas' removal description: it
// hands the stage the grid, the stems and the object's facts, and shows the
// boom window's labels the stage returns.
#include "analysis/calcareas/removal.h"
#include "analysis/calcareas/siteindex.h"
#include "workspace/childform.h"

namespace quorvik {

void TChildForm::DescribeRemoval() {
  const removal::TRemovalInputs in{analysisRules(), areaGrid,   gridSize,   areaMinY,     areaMinX,
                                   controls.rbKranKoord, lastReady, kranvinkel, Manufacturer, lat};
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
  const siteindex::TSiteIndexGrid in{areaGrid, static_cast<double>(gridSize), areaMinY, areaMinX, xKey, yKey, clusters};
  siteindex::DrawSiteIndexLayer(in, series["SerSI"], series["SerRutaSIText"]);
}

std::string TChildForm::NorwegianSiteClass(int siteIndex, const std::string& letter) const {
  return siteindex::norwegianSiteClass(siteIndex, letter);
}

}  // namespace quorvik
