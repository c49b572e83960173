// The text layers of the calculation areas on the map.
#include "analysis/panel/calcarealabels.h"

#include <optional>

#include "analysis/area/keyfigures.h"
#include "analysis/calcareas/siteindex.h"
#include "common/colour.h"
#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

namespace {

// Rounds and prints the value as a whole number.
std::string whole(double v) { return std::to_string(roundHalfEven(v)); }

}  // namespace

// Volume, stems and basal area come, in this order of preference: the removal totals when RBUttag
// is set, the own basal area less the removal per hectare, the remaining-stand prognosis when it
// succeeded, then the laser basal area per hectare. Dominant height is used directly. The last two
// per-hectare sources apply only to the m2/ha unit.
TCalcAreaFigure calcAreaFigure(const TypeDefs::TSubCluster& a, const TChildControls& c) {
  const TFigureUnit unit = figureUnit(c);
  const bool underBark = volumeUnderBark(c);
  const std::string& volUnit = c.ComboVolEnhet;
  std::optional<double> v;
  if (unit == TFigureUnit::OH) {
    v = given01(a.OH);
  } else {
    // Stems, basal area and volume of the removal or of the remaining stand, totals for the area.
    std::optional<std::array<double, 3>> sums;  // stems, basal area m2, volume m3
    if (c.RBUttag) {
      const auto& r = a.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses];
      // Column 2 of the row is taken when volumes are under bark, otherwise column 5.
      sums = std::array<double, 3>{r[0], r[1], underBark ? r[2] : r[5]};
    } else if (c.CBAnvandEgenGy && unit == TFigureUnit::M2Ha) {
      const double own = parseDouble(c.LblEdEgenGy).value_or(0);
      const double removed = a.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses][1];
      // Own basal area less the removed basal area per hectare: own 25, 12 m2 removed on 0.8 ha
      // gives 25 − 15 = 10.
      if (a.area > 0) v = given01(own - removed / a.area);
    } else if (a.successful) {
      const auto& k = a.trslKvarArr[0];
      sums = std::array<double, 3>{k[0], k[1], underBark ? k[2] : k[5]};
    } else if (c.CBAnvLaser && unit == TFigureUnit::M2Ha) {
      v = given01(a.justGyHa);
    }
    // An area of 0 gives no value for any unit that uses the sums, even the absolute ones.
    if (sums && a.area > 0) {
      const auto& [stems, gy, vol] = *sums;
      switch (unit) {
        case TFigureUnit::St: v = stems; break;
        // Stems per hectare are rounded to whole stems: 130 stems on 0.4 ha give 325.
        case TFigureUnit::StHa: v = static_cast<double>(roundHalfEven(stems / a.area)); break;
        case TFigureUnit::Vol: v = given01(vol); break;
        case TFigureUnit::VolHa: v = given01(vol / a.area); break;
        case TFigureUnit::M2Ha: v = given01(gy / a.area); break;
        default: break;
      }
    }
  }
  TCalcAreaFigure out;
  // With no value, the label is a single space and withUnit stays empty; labelCalculationAreas
  // tests withUnit for emptiness before using it.
  if (!v) {
    out.label = " ";
    return out;
  }
  const bool volume = unit == TFigureUnit::Vol || unit == TFigureUnit::VolHa;
  // Volumes on the map are rounded to whole numbers, while withUnit prints the same value with
  // numText, so the two strings can differ in their decimals.
  out.label = volume ? whole(*v) : numText(*v);
  std::string suffix;
  switch (unit) {
    case TFigureUnit::St: suffix = sel(" st", " no", " st", "", " kpl"); break;
    case TFigureUnit::StHa: suffix = sel(" st/ha", " no/ha", " st/ha", "", " kpl/ha"); break;
    case TFigureUnit::Vol: suffix = " " + volUnit; break;
    case TFigureUnit::VolHa: suffix = " " + volUnit + "/ha"; break;
    case TFigureUnit::M2Ha: suffix = " m2/ha"; break;
    case TFigureUnit::OH: suffix = " m"; break;
    case TFigureUnit::SistaKap: break;
  }
  out.withUnit = numText(*v) + suffix;
  return out;
}

// Clears and retypes all four text layers even when no area is described, so no earlier labels
// remain. Each described area adds one item to each layer at its grid centre, in the same order in
// all four. LblPrognosTotal keeps its default.
TCalcAreaLabels labelCalculationAreas(const TCalcAreaLabelInputs& in, TSeriesSet& series) {
  TSeries* layers[4] = {&series[Layer::SerPrognosText], &series[Layer::SerGallringsstyrkaText], &series[Layer::SerGmallText],
                        &series[Layer::SerSIText]};
  for (TSeries* s : layers) {
    s->clear();
    s->kind = SeriesKind::Text;
  }
  TCalcAreaLabels out;
  const TChildControls& c = in.controls;
  // When the last cluster is the summary entry it is skipped and gets no labels.
  const SummaryEntry summary = in.summaryLast ? SummaryEntry::Skipped : SummaryEntry::Included;
  for (const auto& d : describedCalcAreas(in.clusters, summary)) {
    const TypeDefs::TSubCluster& a = *d.area;
    TSeriesItem at;
    const TGridPoint centre = in.grid.centre(a.xMid, a.ymid);
    at.x = centre.easting;
    at.y = centre.northing;
    at.colour = colours::yellow;
    // 1. The area's figure.
    const TCalcAreaFigure fig = calcAreaFigure(a, c);
    TSeriesItem t = at;
    t.label = fig.label;
    layers[0]->items.push_back(t);
    // Only the area of the current stem's square sets LblPrognosAktuell, and only when it has a
    // figure; otherwise it stays "---".
    if (d.cluster == in.currentCluster && d.index == in.currentSubCluster && !fig.withUnit.empty())
      out.LblPrognosAktuell = fig.withUnit;
    // 2. The thinning grade, %.
    const double removedGy = a.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses][1];
    const double own = parseDouble(c.LblEdEgenGy).value_or(0);
    // With own basal area, the grade is the removal per hectare over the own value in percent: 9
    // m2 removed on 1.5 ha with own 30 gives 100 × 6 / 30 = 20. Otherwise the prognosis grade is
    // used, and "-" when neither applies.
    if (c.CBAnvandEgenGy && own > 0)
      t.label = whole(100 * removedGy / a.area / own);
    else if (a.successful)
      t.label = whole(100 * a.gStyrka);
    else
      t.label = "-";
    layers[1]->items.push_back(t);
    // 3. The age; 4. the site index.
    t.label = std::to_string(a.alder) + " år";
    layers[2]->items.push_back(t);
    // In Norwegian the label comes from siteindex::norwegianSiteClass, given SI and the first
    // character of SIstr; other languages show SIstr as it is.
    t.label = languageCode() == langNorwegian ? siteindex::norwegianSiteClass(a.SI, a.SIstr.substr(0, 1)) : a.SIstr;
    layers[3]->items.push_back(t);
  }
  return out;
}

}  // namespace quorvik
