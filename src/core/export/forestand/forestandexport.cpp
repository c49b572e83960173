// The Forestand export: the object as a place with the removal, the
// remaining stand and the stand before thinning of every calculation area,
// down to the single grid squares (SS 637009).
#include "export/forestand/forestandexport.h"

#include <cmath>
#include <ctime>
#include <string>

#include "common/datetext.h"
#include "common/language.h"
#include "common/numtext.h"
#include "export/forestand/forestanddetail.h"
#include "common/forestandnames.h"
#include "export/forestand/forestandparser2.h"

namespace quorvik {

using namespace exportdoc;

namespace {

// Every multiSurface written by this export carries this name, whatever the record's SWEREF99 or
// referenceSystem fields hold.
constexpr const char* srsSweref = "EPSG:3006";

// The per-hectare area of a visited calculation area in a state: its own
// area, except for the summary area in the prognosis states, which stands
// for the areas with a successful prognosis.
double perHectareArea(const TExportResults& w, const VisitedArea& v, int state) {
  // In the prognosis states the summary entry's sums are divided by the area with a successful
  // prognosis. For example, arealPrognosValda 12.5 ha turns a summed basal area of 250 into 20 per
  // hectare.
  if (v.summary && state != stateRemoval) return w.arealPrognosValda;
  // Otherwise the visited sub-area's own area is used. v.cluster and v.area are used as indices
  // directly, so v must name an existing cluster and sub-area.
  return w.clusters[static_cast<std::size_t>(v.cluster)].subClusters[static_cast<std::size_t>(v.area)].area;
}

// Adds the polygonized squares to a place shape as a multiSurface.
void addSurface(forestand::tFsPlaceShape& shape, const TExportResults& w, const std::vector<GridSquare>& squares) {
  TSquareList list;
  addSquares(list, w.areaGrid, squares);
  // build() must run before getPolygons() is read; it turns the added squares into polygons with
  // exterior rings and holes.
  list.build();
  // setMultiPolygon creates the multiSurface only once per shape, so a second call on the same
  // shape appends more polygons to the same surface.
  forestand::tFsMultiPolygon* mp = shape.setMultiPolygon();
  forestand::detail::setAttribute(mp->getNode(), "srsName", srsSweref);
  for (const auto& polygon : list.getPolygons()) {
    forestand::tFsPolygon* p = mp->addPolygon();
    p->setExterior()->setPosList(polygon->getExterior()->getCoordArray());
    // Each hole of a polygon becomes one interior ring, in the order getInteriors gives them.
    for (const TRing* hole : polygon->getInteriors()) p->addInterior()->setPosList(hole->getCoordArray());
  }
}

// Goes through year_month_day so that the same ISO text helper serves both stored dates and
// computed day counts.
std::string dateText(std::chrono::sys_days d) { return isoDateText(std::chrono::year_month_day{d}); }

}  // namespace

double addSquareShape(forestand::tFsPlaceShape& parent, const TExportResults& w, GridSquare s, bool withPopulations) {
  const TypeDefs::TGridData& sq = w.areaGrid.at(s.row, s.col);
  forestand::tFsPlaceShape* shape = parent.addEnclosedPlaceShape();
  // The id is row × 1000 + column, so row 12, column 34 gives "12034". The widening to long long
  // keeps large row numbers from overflowing int. Ids stay distinct only while columns stay below
  // 1000.
  shape->setPlaceId(std::to_string(static_cast<long long>(s.row) * 1000 + s.col));
  // The square's area figure is scaled by the grid's per-square area. The unrounded value is
  // returned, so callers sum exact figures; only the written area is rounded to 4 decimals.
  const double ha = sq.area * w.areaGrid.squareArea();
  shape->setArea(roundTo(ha, 4));
  // Squares only get a difference population, filled from the grid's per-square figures as they
  // stand.
  if (withPopulations) {
    forestand::tFsObjectPopulation* pd = shape->addObjectPopulationDifference();
    pd->setDominantHeight(sq.OH);
    pd->setStandBasalArea(sq.utjGy);
    pd->setAreaStandVolumeSUB(sq.utjM3fubHa);
    pd->setAreaStandVolume(sq.utjM3skHa);
    pd->setAreaStemNumber(sq.utjAntalHa);
  }
  forestand::tFsMultiPolygon* mp = shape->setMultiPolygon();
  forestand::detail::setAttribute(mp->getNode(), "srsName", srsSweref);
  TSquare square(squareCorner(w.areaGrid, s), sq.area, w.areaGrid.squareSize());
  mp->addPolygon()->setExterior()->setPosList(square.getCornersAsCoordArray());
  return ha;
}

forestand::tFsPlaceShape* addAreaShape(forestand::tFsPlaceShape& O, const TExportResults& w, const VisitedArea& v,
                                       double area, const std::vector<GridSquare>* squares, bool withPopulations) {
  if (v.summary) return &O;
  forestand::tFsPlaceShape* E = O.addEnclosedPlaceShape();
  // The id is cluster × 10000 + area + 1, so cluster 2, area 0 gives "20001". The +1 keeps the
  // first area of cluster 0 from getting id 0.
  E->setPlaceId(std::to_string(static_cast<long long>(v.cluster) * 10000 + v.area + 1));
  E->setArea(roundTo(area, 4));
  // A null squares pointer writes the area without its grid squares. The document builder passes
  // one only in the removal state.
  if (squares)
    for (GridSquare s : *squares) addSquareShape(*E, w, s, withPopulations);
  return E;
}

void addOtherPartsShape(forestand::tFsPlaceShape& O, const TExportResults& w, double A, bool withPopulations) {
  const std::vector<GridSquare> squares = otherPartSquares(w.areaGrid, w.clusters);
  // With no such squares, O keeps whatever area the caller already set.
  if (squares.empty()) return;
  forestand::tFsPlaceShape* X = O.addEnclosedPlaceShape();
  X->setPlaceId("ovrigaDelarAvObjektet");
  // A placeholder area of 0 is set before any square is added and set again below once the
  // squares' total T is known.
  X->setArea(0);
  double T = 0;
  for (GridSquare s : squares) T += addSquareShape(*X, w, s, withPopulations);
  X->setArea(roundTo(T, 4));
  // The object's area becomes the summary area plus these squares. For example, A 10.25 and T 0.75
  // give 11.
  O.setArea(roundTo(A + T, 4));
  addSurface(*X, w, squares);
}

std::string buildForestandDocument(const TExportResults& w, bool P) {
  using namespace std::chrono;
  // 2. A new document starts its feature counter afresh.
  forestand::tRoot root;
  // The lower corner comes from the grid origin and the upper corner from areaGridState. areaMaxY
  // sits in the slot paired with the origin easting, and areaMaxX in the slot paired with the
  // origin northing.
  root.setBoundedBy({static_cast<double>(w.areaGrid.originEasting()), static_cast<double>(w.areaGrid.originNorthing())},
                    {static_cast<double>(w.areaGridState.areaMaxY), static_cast<double>(w.areaGridState.areaMaxX)});

  const TypeDefs::TInst& rules = w.rules;
  // Indexed [cluster][area], matching the visited areas' indices below.
  const auto squares = squaresByArea(w.areaGrid, w.clusters);
  const TypeDefs::TIDReferences& ids = w.ids;
  // Falls back to the first sub-area of the last cluster. It is 0 when there are no clusters or
  // the last one has no sub-areas. It is used only when the removal pass never meets the summary
  // entry.
  const double summaryArea =
      w.clusters.empty() || w.clusters.back().subClusters.empty() ? 0.0 : w.clusters.back().subClusters.front().area;
  const sys_days start{w.startDate};
  const sys_days today{exportdoc::localTime(w.exportTime).date};

  // 3. One activity inventory per exported state.
  for (int k = 0; k <= (P ? 2 : 0); ++k) {
    forestand::tFsActivityInventory* inventory = root.addActivityInventory();
    forestand::tFsPlaceShape* O = inventory->setPlaceShape();
    O->setPlaceId(ids.vo);
    O->setArea(0);
    inventory->setObjective(k == 0 ? "E18" : k == 1 ? "E20" : "E19");
    forestand::tFsInventory* inv = inventory->setInventory();
    inv->setObservationDate(isoDateText(w.startDate));
    // State 0 projects to the start date and state 2 to the day before it. State 1 projects to the
    // export day, capped at 60 days after the start: an export 20 days after the start gives
    // today, one 90 days after gives start + 60.
    const sys_days projection = k == 0 ? start : k == 1 ? std::min(today, start + days{60}) : start - days{1};
    inv->setProjectionDate(dateText(projection));
    inv->setFieldMethodology()->setMethod("E6");

    // Becomes true only when the summary entry is met in state 0, so the other parts are not added
    // twice.
    bool summaryReached = false;
    for (const VisitedArea& v : visitingOrder(w.clusters, k >= 1)) {
      const TypeDefs::TSubCluster& C =
          w.clusters[static_cast<std::size_t>(v.cluster)].subClusters[static_cast<std::size_t>(v.area)];
      const double A = perHectareArea(w, v, k);
      // The table's rows are used as 0 for the first population and 1 to 5 for further species.
      // Its columns are used as 0 stems, 1 basal area, 2 volume under bark, 3 height, 4 diameter
      // and 5 volume.
      const StandTable M = speciesTable(C, k);
      const std::vector<GridSquare>& own =
          squares[static_cast<std::size_t>(v.cluster)][static_cast<std::size_t>(v.area)];

      // 2. The calculation area's own shape, with its squares in the removal.
      forestand::tFsPlaceShape* E = addAreaShape(*O, w, v, C.area, k == 0 ? &own : nullptr, true);
      // 3. Notes of the prognosis model and the strip-road density.
      if (k == 1 && !v.summary) {
        E->addObjectSite()->setNoteProperty("note", C.gModell, "gModell");
        if (C.tathetSt > 0) {
          // The notes are written only when the stem density is positive, as text with 4 fixed
          // decimals after significant-digit rounding.
          E->addObjectSite()->setNoteProperty("note", fixedText(roundSignificant(C.tathetGy, 8), 4), "tathetGY");
          const double removed = C.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses][1];
          // The share falls back to 0 when nothing was removed. For example, 3 over a removed 12
          // gives 0.25.
          const double share = removed > 0 ? C.gyKranArr[1] / removed : 0.0;
          E->addObjectSite()->setNoteProperty("note", fixedText(roundSignificant(share, 7), 4), "AndelNyVag");
          E->addObjectSite()->setNoteProperty("note", std::to_string(C.tathetSt), "TathetSt");
        }
      }
      // 4. The first population.
      if (v.summary) {
        // The `|| k == 0` keeps the prognosis passes from setting the flag.
        summaryReached = summaryReached || k == 0;
        // In the prognosis states this writes arealPrognosValda as the object's area. In state 0
        // the other-parts call right after may replace it with A + T.
        O->setArea(roundTo(A, 4));
        if (k == 0) addOtherPartsShape(*O, w, A, true);
      }
      // The prognosis states describe populations; the removal state describes differences.
      forestand::tFsObjectPopulation* P0 = k >= 1 ? E->addObjectPopulation() : E->addObjectPopulationDifference();
      // 5. The populations by species.
      const int d = dominantRow(M);
      // The summary entry in this state gets only the dominant height and species, with no
      // per-species figures.
      if (v.summary && k == stateBefore) {
        P0->setDominantHeight(C.OH);
        P0->setDominantSpeciesCode(speciesCode(d));
      } else {
        for (std::size_t s = 0; s < 6; ++s) {
          // Species with no stems are skipped; the negated test also skips NaN counts.
          if (!(M[s][0] > 0)) continue;
          forestand::tFsObjectPopulation* pop = P0;
          // Row 0 fills the first population, which also carries the dominant species. The other
          // rows each get a population of their own, tagged with their species code.
          if (s == 0) {
            P0->setDominantHeight(C.OH);
            P0->setDominantSpeciesCode(speciesCode(d));
          } else {
            pop = k >= 1 ? E->addObjectPopulation() : E->addObjectPopulationDifference();
            pop->setSpeciesCode(speciesCode(static_cast<int>(s)));
          }
          pop->setStandBasalArea(roundTo(M[s][1] / A, 4));
          pop->setAreaStandVolume(roundTo(M[s][5] / A, 4));
          pop->setAreaStemNumber(static_cast<int>(roundInt(M[s][0] / A)));
          // Safe from division by zero because row s passed the stem test above.
          pop->setMeanStemVolumeSUB(roundTo(M[s][2] / M[s][0], 4));
          // The diameter is rounded to a whole number and still written through the double setter.
          pop->setWeightedDiameter(static_cast<double>(roundInt(M[s][4])));
          pop->setWeightedHeight(roundTo(M[s][3], 4));
        }
      }
      // 6. What was done: the logging form's activity with the thinning's grade and quotient.
      if (k == 0) {
        forestand::tFsOccasion* occasion = E->addOccasion();
        occasion->setStatus("done");
        // A form whose class is none of the three (the default settings
        // document gives most forms no class) adds no activity.
        const auto* form = loggingForm(rules, C);
        // Only the classes AA, AB and AC add an activity; any other class leaves the occasion with
        // just its status.
        const std::string cls = loggingFormClass(form);
        forestand::tFsActivity* activity = nullptr;
        if (cls == "AA")
          activity = occasion->addActivityFellingAA();
        else if (cls == "AB")
          activity = occasion->addActivityThinningAB();
        else if (cls == "AC")
          activity = occasion->addActivityOtherCuttingAC();
        if (activity) {
          activity->setTypeRef((*form)[1]);
          // The harvest's grade and quotient are written only for areas marked successful;
          // otherwise the activity holds just its type reference.
          if (C.successful) {
            forestand::TFsHarvest* harvest = activity->setHarvest();
            harvest->setShareArea(roundTo(C.gStyrka, 4));
            harvest->setShareDiameter(roundTo(C.gKvot, 4));
          }
        }
      }
      // 7. The outline.
      if (!own.empty()) addSurface(*E, w, own);
    }
    // 5. The squares outside the described areas, when the summary area did not bring them.
    if (k == 0 && !summaryReached) addOtherPartsShape(*O, w, summaryArea, true);
  }

  // 4.
  return root.getXML();
}

}  // namespace quorvik
