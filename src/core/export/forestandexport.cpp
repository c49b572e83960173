// The Forestand export: the object as a place with the removal, the
// remaining stand and the stand before thinning of every calculation area,
// down to the single grid squares (SS 637009). Also the definitions the OGI
// export shares with it.
#include "export/forestandexport.h"

#include <cmath>
#include <ctime>
#include <string>

#include "workspace/childform.h"
#include "common/datetext.h"
#include "common/language.h"
#include "common/numtext.h"
#include "export/forestanddetail.h"
#include "common/forestandnames.h"
#include "export/forestandparser2.h"

namespace quorvik {

namespace exportdoc {

// Fills a 6x6 table from the area. The removal state takes the all-classes slice of the removal
// table by diameter, the remaining state takes the remaining-stand table, and any other state
// takes the table before thinning.
StandTable speciesTable(const TypeDefs::TSubCluster& area, int state) {
  StandTable m{};
  for (std::size_t s = 0; s < 6; ++s)
    for (std::size_t v = 0; v < 6; ++v) {
      switch (state) {
        case stateRemoval:
          m[s][v] = area.trslDbhUttArr[s][TypeDefs::TSpeciesDbhTable::allClasses][v];
          break;
        case stateRemaining:
          m[s][v] = area.trslKvarArr[s][v];
          break;
        default:
          m[s][v] = area.trslForeArr[s][v];
          break;
      }
    }
  return m;
}

// Scales, rounds through roundHalfEven and scales back; roundTo(3.14159, 2) gives 314.159, then
// 314, then 3.14.
double roundTo(double x, int decimals) {
  const double p = std::pow(10.0, decimals);
  return static_cast<double>(roundHalfEven(x * p)) / p;
}

long long roundInt(double x) { return static_cast<long long>(roundHalfEven(x)); }

// Zero and non-finite values come back unchanged, because log10 of zero is not finite. For
// 0.012345 with 3 digits the exponent is -2, so it rounds to 4 decimals and gives 0.0123. For
// 12345 with 2 digits the decimals are -3, so it divides by 1000, rounds 12.345 to 12, and gives
// 12000.
double roundSignificant(double x, int digits) {
  if (x == 0 || !std::isfinite(x)) return x;
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(x))));
  const int decimals = digits - 1 - exponent;
  if (decimals >= 0) return roundTo(x, decimals);
  const double p = std::pow(10.0, -decimals);
  return static_cast<double>(roundHalfEven(x / p)) * p;
}

// Rows 1 to 5 map to species codes, and rows 3 and 5 are full URIs under the code-list base. Row 0
// and any other row give an empty string.
std::string speciesCode(int row) {
  const std::string base = forestand::codeListBaseUri;
  switch (row) {
    case 1:
      return "E1_1_1";
    case 2:
      return "E1_2_1";
    case 3:
      return base + "/SpeciesGroups/InhemskBjork";
    case 4:
      return "E1_1_2";
    case 5:
      return base + "/SpeciesGroups/InhemsktTrivialLovExklBjork";
    default:
      return {};
  }
}

// Compares column 2 of rows 1 to 5; row 0 never takes part. On a tie the earlier row wins, and an
// all-zero table gives row 1.
int dominantRow(const StandTable& m) {
  int d = 1;
  for (int s = 2; s <= 5; ++s)
    if (m[static_cast<std::size_t>(s)][2] > m[static_cast<std::size_t>(d)][2]) d = s;
  return d;
}

const std::array<std::string, 4>* loggingForm(const TypeDefs::TInst& inst, const TypeDefs::TSubCluster& area) {
  // An index past the end of the settings' logging forms gives null, which later yields an empty
  // class and no activity.
  if (area.loggingFormIndex >= inst.loggingFormArr.size()) return nullptr;
  return &inst.loggingFormArr[area.loggingFormIndex];
}

std::string loggingFormClass(const std::array<std::string, 4>* form) {
  if (!form) return {};
  const std::string& c = (*form)[1];
  // The class is the last two characters of the form's element 1, so "XXAB" gives "AB". A shorter
  // string comes back whole, and a null form gives an empty string.
  return c.size() >= 2 ? c.substr(c.size() - 2) : c;
}

std::vector<VisitedArea> visitingOrder(const std::vector<TypeDefs::TCluster>& clusters, bool prognosisState) {
  std::vector<VisitedArea> out;
  for (const auto& d : describedCalcAreas(clusters, SummaryEntry::Included)) {
    // The negated comparison also drops an area that is NaN, not only one below minExportedArea.
    if (!(d.area->area >= minExportedArea)) continue;
    // In the prognosis states, areas whose prognosis failed are left out.
    if (prognosisState && !d.area->successful) continue;
    out.push_back({d.cluster, d.index, d.summary});
  }
  return out;
}

std::vector<std::vector<std::vector<GridSquare>>> squaresByArea(const TAreaGrid& grid,
                                                                const std::vector<TypeDefs::TCluster>& clusters) {
  // Indexed as [cluster][calculation area]; each list holds that area's squares in row-major
  // order.
  std::vector<std::vector<std::vector<GridSquare>>> out(clusters.size());
  for (std::size_t i = 0; i < clusters.size(); ++i) out[i].resize(clusters[i].subClusters.size());
  for (int r = 0; r < grid.rows(); ++r)
    for (int q = 0; q < grid.cols(); ++q) {
      const TypeDefs::TGridData& sq = grid.at(r, q);
      // Squares with no area, with a negative index, or with an index beyond the clusters' sizes
      // belong to no list.
      if (!(sq.area > 0) || sq.clusterIndex < 0 || sq.subClusterIndex < 0) continue;
      const auto ci = static_cast<std::size_t>(sq.clusterIndex);
      const auto ai = static_cast<std::size_t>(sq.subClusterIndex);
      if (ci >= out.size() || ai >= out[ci].size()) continue;
      out[ci][ai].push_back({r, q});
    }
  return out;
}

std::vector<GridSquare> otherPartSquares(const TAreaGrid& grid, const std::vector<TypeDefs::TCluster>& clusters) {
  std::vector<GridSquare> out;
  for (int r = 0; r < grid.rows(); ++r)
    for (int q = 0; q < grid.cols(); ++q) {
      const TypeDefs::TGridData& sq = grid.at(r, q);
      if (!(sq.area > 0)) continue;
      const int ci = sq.clusterIndex;
      // A square outside every cluster, or in one that was not described. A
      // cluster index the division does not know (no division has run)
      // counts as no cluster.
      const bool described =
          ci >= 0 && static_cast<std::size_t>(ci) < clusters.size() && clusters[static_cast<std::size_t>(ci)].uttBeskr;
      if (!described) out.push_back({r, q});
    }
  return out;
}

TCoord squareCorner(const TAreaGrid& grid, GridSquare s) {
  const TGridPoint corner = grid.corner(s.row, s.col);
  return {corner.easting, corner.northing};
}

void addSquares(TSquareList& list, const TAreaGrid& grid, const std::vector<GridSquare>& squares) {
  for (GridSquare s : squares) list.add(squareCorner(grid, s), grid.at(s.row, s.col).area, grid.squareSize());
}

// An injected export clock, when set, takes the place of the system clock, so the export time is
// repeatable.
std::chrono::system_clock::time_point exportTime(const TChildForm& w) {
  return w.exportClock ? w.exportClock() : std::chrono::system_clock::now();
}

LocalTime localTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const std::time_t tt = system_clock::to_time_t(t);
  std::tm local{};
#ifdef _WIN32
  // On Windows the offset is local minus UTC, each passed through mktime. UTC is given the local
  // DST flag so that mktime reads both in the same mode and no extra hour creeps in.
  localtime_s(&local, &tt);
  std::tm utc{};
  gmtime_s(&utc, &tt);
  utc.tm_isdst = local.tm_isdst;
  const long offset = static_cast<long>(std::difftime(std::mktime(&local), std::mktime(&utc)));
#else
  localtime_r(&tt, &local);
  const long offset = local.tm_gmtoff;
#endif
  LocalTime out;
  out.date = year_month_day{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                            day{static_cast<unsigned>(local.tm_mday)}};
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  out.second = local.tm_sec;
  // For times before the epoch the remainder is negative, and adding 1000 keeps the milliseconds
  // in 0..999.
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
  if (ms < 0) ms += 1000;
  out.millisecond = static_cast<int>(ms);
  out.offsetSeconds = offset;
  return out;
}

}  // namespace exportdoc

using namespace exportdoc;

namespace {

// The SWEREF 99 TM reference system, set as srsName on every multi-surface written.
constexpr const char* srsSweref = "EPSG:3006";

// The per-hectare area of a visited calculation area in a state: its own
// area, except for the summary area in the prognosis states, which stands
// for the areas with a successful prognosis.
double perHectareArea(const TChildForm& w, const VisitedArea& v, int state) {
  // arealPrognosValda is the sum of the successful areas, as added up by sumWholeObjectPrognosis.
  if (v.summary && state != stateRemoval) return w.arealPrognosValda;
  return w.clusters[static_cast<std::size_t>(v.cluster)].subClusters[static_cast<std::size_t>(v.area)].area;
}

// Adds the polygonized squares to a place shape as a multiSurface.
void addSurface(forestand::tFsPlaceShape& shape, const TChildForm& w, const std::vector<GridSquare>& squares) {
  TSquareList list;
  addSquares(list, w.areaGrid, squares);
  // build must run after all squares are added and before getPolygons; each polygon it yields
  // keeps its holes as interiors.
  list.build();
  forestand::tFsMultiPolygon* mp = shape.setMultiPolygon();
  forestand::detail::setAttribute(mp->getNode(), "srsName", srsSweref);
  for (const auto& polygon : list.getPolygons()) {
    forestand::tFsPolygon* p = mp->addPolygon();
    p->setExterior()->setPosList(polygon->getExterior()->getCoordArray());
    for (const TRing* hole : polygon->getInteriors()) p->addInterior()->setPosList(hole->getCoordArray());
  }
}

// One grid square as a place shape of its own: id row x 1000 + column, its
// area, optionally its smoothed figures, and its outline.
double addSquareShape(forestand::tFsPlaceShape& parent, const TChildForm& w, GridSquare s, bool withPopulations) {
  const TypeDefs::TGridData& sq = w.areaGrid.at(s.row, s.col);
  forestand::tFsPlaceShape* shape = parent.addEnclosedPlaceShape();
  // The id stays unique only while columns are below 1000; row 3, column 17 gives "3017".
  shape->setPlaceId(std::to_string(static_cast<long long>(s.row) * 1000 + s.col));
  const double ha = sq.area * w.areaGrid.squareArea();
  shape->setArea(roundTo(ha, 4));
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
  // The unrounded hectares are returned, so callers sum them before rounding the total.
  return ha;
}

std::string dateText(std::chrono::sys_days d) { return isoDateText(std::chrono::year_month_day{d}); }

}  // namespace

void TChildForm::smoothSquareFigures() {
  const int rows = areaGrid.rows(), cols = areaGrid.cols();
  for (int r = 0; r < rows; ++r)
    for (int q = 0; q < cols; ++q) {
      TypeDefs::TGridData& sq = areaGrid.at(r, q);
      if (!(sq.area > 0)) continue;
      double antal = 0, gy = 0, m3fub = 0, m3sk = 0, share = 0;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dq = -1; dq <= 1; ++dq) {
          // The dividing hectares can never be zero as long as squareArea is positive, because the
          // centre square itself has area.
          if (!areaGrid.inside(r + dr, q + dq)) continue;
          const TypeDefs::TGridData& n = areaGrid.at(r + dr, q + dq);
          if (!(n.area > 0)) continue;
          antal += n.antal;
          gy += n.gy;
          m3fub += n.m3fub;
          m3sk += n.m3sk;
          share += n.area;
        }
      const double ha = share * areaGrid.squareArea();
      sq.utjAntalHa = static_cast<int>(roundHalfEven(antal / ha));
      sq.utjGy = gy / ha;
      sq.utjM3fubHa = m3fub / ha;
      sq.utjM3skHa = m3sk / ha;
    }
}

bool TChildForm::sumWholeObjectPrognosis() {
  // The last cluster holds the summary area as its first calculation area, W, which is overwritten
  // here.
  if (clusters.empty() || clusters.back().subClusters.empty()) return false;
  const std::size_t summaryIndex = clusters.size() - 1;
  TypeDefs::TSubCluster& W = clusters.back().subClusters.front();

  // 1.
  arealPrognosValda = 0;
  W.gKvot = 0;
  // W's tables are cleared so they can be accumulated from scratch.
  W.trslKvarArr.clear();
  W.trslForeArr.clear();
  // 2. The successful areas' tables; heights and diameters weighted by basal area.
  for (std::size_t i = 0; i < summaryIndex; ++i) {
    const TypeDefs::TCluster& c = clusters[i];
    // Only clusters with a remaining-stand prognosis count, and within them only successful areas
    // that have area.
    if (!c.kvarPrognos) continue;
    for (const TypeDefs::TSubCluster& C : c.subClusters) {
      if (!(C.area > 0) || !C.successful) continue;
      arealPrognosValda += C.area;
      W.gKvot += C.gKvot * C.trslKvarArr[0][1];
      for (std::size_t s = 0; s < 6; ++s)
        for (std::size_t v = 0; v < 6; ++v) {
          const bool weighted = v == 3 || v == 4;
          // Columns 3 and 4 are summed times column 1 and divided by the summed column 1 in step
          // 4, which gives means weighted by column 1; all other columns are plain sums.
          W.trslKvarArr[s][v] += weighted ? C.trslKvarArr[s][v] * C.trslKvarArr[s][1] : C.trslKvarArr[s][v];
          W.trslForeArr[s][v] += weighted ? C.trslForeArr[s][v] * C.trslForeArr[s][1] : C.trslForeArr[s][v];
        }
    }
  }
  // 3.
  W.gKvot = W.trslKvarArr[0][1] > 0 ? W.gKvot / W.trslKvarArr[0][1] : -1;
  // 4.
  for (TypeDefs::TStandTable* t : {&W.trslKvarArr, &W.trslForeArr})
    for (std::size_t s = 0; s < 6; ++s)
      if ((*t)[s][1] > 0) {
        (*t)[s][3] /= (*t)[s][1];
        (*t)[s][4] /= (*t)[s][1];
      }
  // 5.
  W.successful = false;
  W.resultMessage = "Prognos för kvarvarande skog misslyckades.";
  // 6.
  bool done = false;
  if (arealPrognosValda > 0 && W.area > 0) {
    // a is the removed column-1 total per W.area, and b adds the remaining total per the
    // successful hectares. Removing 20 over 10 ha gives a = 2; leaving 60 over 10 ha gives b = 8,
    // so the grade is 0.25 and the message shows "25 %".
    const double a = W.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses][1] / W.area;
    const double b = a + W.trslKvarArr[0][1] / arealPrognosValda;
    if (b > 0) {
      W.gStyrka = a / b;
      W.resultMessage = sel("Gallringsstyrka: ", "Thinning grade: ", "Tynningsstyrka: ", "", "Harvennusvoimakkuus: ") +
                        std::to_string(roundInt(100 * W.gStyrka)) + " %\r\nGallringskvot: " +
                        forestand::generalText(roundTo(W.gKvot, 2));
      W.successful = true;
      done = true;
    }
  }
  // 7.
  if (!done) {
    // A failure turns off the prognosis states on the form itself, so a later build exports only
    // the removal state.
    kvarPrognoser = false;
    clusters.back().kvarPrognos = false;
  }
  return W.successful;
}

// Squares outside the described clusters become one child shape holding one shape per square. The
// parent's area grows from A to A plus their hectares.
void TChildForm::addOtherPartsShape(forestand::tFsPlaceShape& O, double A, bool withPopulations) {
  const std::vector<GridSquare> squares = otherPartSquares(areaGrid, clusters);
  if (squares.empty()) return;
  forestand::tFsPlaceShape* X = O.addEnclosedPlaceShape();
  X->setPlaceId("ovrigaDelarAvObjektet");
  X->setArea(0);
  double T = 0;
  for (GridSquare s : squares) T += addSquareShape(*X, *this, s, withPopulations);
  X->setArea(roundTo(T, 4));
  // This replaces the area the summary step set on O, so O's area includes the other parts.
  O.setArea(roundTo(A + T, 4));
  addSurface(*X, *this, squares);
}

std::string TChildForm::buildForestandDocument() {
  using namespace std::chrono;
  // 1.
  smoothSquareFigures();
  // The two prognosis states are exported only when prognoses are on and the whole-object sum
  // succeeds.
  const bool P = kvarPrognoser ? sumWholeObjectPrognosis() : false;

  // 2. A new document starts its feature counter afresh.
  forestandRes = std::make_shared<forestand::tRoot>();
  forestand::tRoot& root = *forestandRes;
  root.setBoundedBy({static_cast<double>(areaGrid.originEasting()), static_cast<double>(areaGrid.originNorthing())},
                    {static_cast<double>(areaGridState.areaMaxY), static_cast<double>(areaGridState.areaMaxX)});

  const TypeDefs::TInst& rules = analysisRules();
  const auto squares = squaresByArea(areaGrid, clusters);
  // With no machine-object references, default ids are used, including O's place id.
  const TypeDefs::TIDReferences ids = machObjVo.empty() ? TypeDefs::TIDReferences{} : machObjVo.front();
  const double summaryArea =
      clusters.empty() || clusters.back().subClusters.empty() ? 0.0 : clusters.back().subClusters.front().area;
  const sys_days start{startDate};
  const sys_days today{exportdoc::localTime(exportTime(*this)).date};

  // 3. One activity inventory per exported state.
  for (int k = 0; k <= (P ? 2 : 0); ++k) {
    forestand::tFsActivityInventory* inventory = root.addActivityInventory();
    forestand::tFsPlaceShape* O = inventory->setPlaceShape();
    O->setPlaceId(ids.vo);
    O->setArea(0);
    inventory->setObjective(k == 0 ? "E18" : k == 1 ? "E20" : "E19");
    forestand::tFsInventory* inv = inventory->setInventory();
    inv->setObservationDate(isoDateText(startDate));
    // Removal projects to the start date, remaining to today but at most 60 days after the start,
    // and before thinning to the day before the start. An export 90 days after the start therefore
    // projects to start plus 60 days.
    const sys_days projection = k == 0 ? start : k == 1 ? std::min(today, start + days{60}) : start - days{1};
    inv->setProjectionDate(dateText(projection));
    inv->setFieldMethodology()->setMethod("E6");

    bool summaryReached = false;
    for (const VisitedArea& v : visitingOrder(clusters, k >= 1)) {
      const TypeDefs::TSubCluster& C =
          clusters[static_cast<std::size_t>(v.cluster)].subClusters[static_cast<std::size_t>(v.area)];
      const double A = perHectareArea(*this, v, k);
      const StandTable M = speciesTable(C, k);
      const std::vector<GridSquare>& own =
          squares[static_cast<std::size_t>(v.cluster)][static_cast<std::size_t>(v.area)];

      // 2. The calculation area's own shape, with its squares in the removal.
      forestand::tFsPlaceShape* E = O;
      if (!v.summary) {
        E = O->addEnclosedPlaceShape();
        // Cluster 2, area 0 gives "20001"; the added 1 keeps the id of cluster 0, area 0 from
        // being 0.
        E->setPlaceId(std::to_string(static_cast<long long>(v.cluster) * 10000 + v.area + 1));
        E->setArea(roundTo(C.area, 4));
        if (k == 0)
          for (GridSquare s : own) addSquareShape(*E, *this, s, true);
      }
      // 3. Notes of the prognosis model and the strip-road density.
      if (k == 1 && !v.summary) {
        E->addObjectSite()->setNoteProperty("note", C.gModell, "gModell");
        if (C.tathetSt > 0) {
          E->addObjectSite()->setNoteProperty("note", fixedText(roundSignificant(C.tathetGy, 8), 4), "tathetGY");
          const double removed = C.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses][1];
          // The share is zero when nothing was removed, so the division never sees a zero.
          const double share = removed > 0 ? C.gyKranArr[1] / removed : 0.0;
          E->addObjectSite()->setNoteProperty("note", fixedText(roundSignificant(share, 7), 4), "AndelNyVag");
          E->addObjectSite()->setNoteProperty("note", std::to_string(C.tathetSt), "TathetSt");
        }
      }
      // 4. The first population.
      if (v.summary) {
        // Only the removal state's visit decides whether the other parts still need adding after
        // the loop.
        summaryReached = summaryReached || k == 0;
        O->setArea(roundTo(A, 4));
        if (k == 0) addOtherPartsShape(*O, A, true);
      }
      // The removal state writes differences and the prognosis states write plain populations, for
      // the species rows as well.
      forestand::tFsObjectPopulation* P0 = k >= 1 ? E->addObjectPopulation() : E->addObjectPopulationDifference();
      // 5. The populations by species.
      const int d = dominantRow(M);
      // The summary area before thinning gets only dominant height and species, with no
      // per-species figures.
      if (v.summary && k == stateBefore) {
        P0->setDominantHeight(C.OH);
        P0->setDominantSpeciesCode(speciesCode(d));
      } else {
        for (std::size_t s = 0; s < 6; ++s) {
          // Rows without stems are skipped, which also guards the mean stem volume's division. Row
          // 0's figures go onto the first population, together with the dominant fields, and each
          // other row gets a population of its own.
          if (!(M[s][0] > 0)) continue;
          forestand::tFsObjectPopulation* pop = P0;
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
          pop->setMeanStemVolumeSUB(roundTo(M[s][2] / M[s][0], 4));
          // The weighted diameter is rounded to a whole number but stored as a double.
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
        const std::string cls = loggingFormClass(form);
        forestand::tFsActivity* activity = nullptr;
        if (cls == "AA")
          activity = occasion->addActivityFellingAA();
        else if (cls == "AB")
          activity = occasion->addActivityThinningAB();
        else if (cls == "AC")
          activity = occasion->addActivityOtherCuttingAC();
        if (activity) {
          // The type reference is the form's full element 1, not just its two-character class.
          activity->setTypeRef((*form)[1]);
          // Grade and quotient are written only for an area whose prognosis succeeded.
          if (C.successful) {
            forestand::TFsHarvest* harvest = activity->setHarvest();
            harvest->setShareArea(roundTo(C.gStyrka, 4));
            harvest->setShareDiameter(roundTo(C.gKvot, 4));
          }
        }
      }
      // 7. The outline.
      if (!own.empty()) addSurface(*E, *this, own);
    }
    // 5. The squares outside the described areas, when the summary area did not bring them.
    if (k == 0 && !summaryReached) addOtherPartsShape(*O, summaryArea, true);
  }

  // 4.
  std::string text = root.getXML();
  // The tree is dropped once its text is taken, so no document is held between exports.
  forestandRes.reset();
  return text;
}

}  // namespace quorvik
