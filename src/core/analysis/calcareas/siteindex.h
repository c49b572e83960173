#pragma once
// Site index and stand age from the dominant height: the height-development
// curves per species letter ("T" pine, "G" spruce, "B" broadleaf), the
// colour scale of the site-index layer and the Norwegian site classes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/area/areagrid.h"
#include "analysis/calcareas/calcareas.h"
#include "harvest/species.h"
#include "layers/series.h"
#include "settings/tinst.h"

namespace quorvik::siteindex {

// The curve of one species letter: H(t) through the site index S at the
// reference age, in the form with parameters b1, b2, b3.
struct Curve {
  double b1, b2, b3;
  double tRef;      // reference age of the site index, years
  double ageShift;  // years from the age of the curve to the stand's age
  double heightShift;  // m taken off the height before the curve is used
};

// The curve of letter 'T', 'G' or 'B'; any other letter gives the pine curve.
const Curve& curveOf(char letter);

// The age t (years, on the curve's own time scale) at which a stand of site
// index S reaches the height H. Nothing when the curve gives no real age.
std::optional<double> curveAge(const Curve& c, double S, double H);
// The site index of a stand of height H at age t (the curve's time scale).
// Nothing when the curve gives no real value (t or H not positive).
std::optional<double> curveSiteIndex(const Curve& c, double H, double t);

// The first site-index guess from the temperature sum (day degrees):
// 0.0168 x tempSum + 10.408 for spruce ('G'), 0.0092 x tempSum + 16.097 otherwise.
double siteIndexFromTempSum(char letter, int tempSum);

// The temperature sum of a site: latitude in degrees, height above sea
// level in m (below 1 m counts as 200 m).
int temperatureSum(double latitude, int heightAboveSea);

// The Norwegian site class of a site index: empty unless the language is
// Norwegian; "-" for a letter other than "G" or "T".
std::string norwegianSiteClass(int siteIndex, std::string_view letter);

// The age of calculation area `a` from the site index S of curve `letter`
// and its dominant height; 0 when the curve gives no age.
void AgeFromSiteIndex(TypeDefs::TSubCluster& a, char letter, double S);
// The site index of calculation area (clusterIndex, areaIndex) from its age
// and dominant height; kept when the curve cannot use the age.
void SiteIndexFromAge(std::vector<TypeDefs::TCluster>& clusters, int clusterIndex, int areaIndex);
// Age and site index of every calculation area of the described clusters;
// `alwaysThinning`: ages are kept below what a stand of that site is thinned by.
void EstimateSiteIndex(std::vector<TypeDefs::TCluster>& clusters, const TypeDefs::TInst& rules,
                       bool alwaysThinning);

// What the site-index layer draws on.
struct TSiteIndexGrid {
  TAreaGrid& grid;  // each harvested square gets its own site index; drawn where the grid lies
  int xKey, yKey;   // the current stem's square
  const std::vector<TypeDefs::TCluster>& clusters;  // the summary cluster last
};
// The site index of every harvested square, and the layers SerSI (squares)
// and SerRutaSIText (their labels).
void DrawSiteIndexLayer(const TSiteIndexGrid& in, TSeries& squares, TSeries& texts);

}  // namespace quorvik::siteindex
