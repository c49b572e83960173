// The removal description: every calculation area's harvested stems summed
// by species and 20-mm diameter class, the boom-angle split into strip road
// and between the roads, the dominant species, the species mix, the height
// above sea level, the temperature sum and the logging form the settings
// document's limits recognise.
#include "analysis/calcareas/removal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "analysis/calcareas/siteindex.h"
#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

namespace removal {

// Both named makers get half-width 26 and a window shifted 2 degrees toward negative angles,
// -28..24. Any other string, an empty one included, gets the symmetric -32..32.
BoomWindow boomWindow(std::string_view manufacturer) {
  if (manufacturer == "Komatsu" || manufacturer == "EcoLog") return {26, -26 - 2, 26 - 2};
  return {32, -32, 32};
}

// Folds any whole-degree angle into -179..180. The remainder is taken, negatives are lifted into
// 0..359, and the upper half is mapped below zero: -190 gives 170, 350 gives -10, and 180 stays
// 180.
int signedBoomAngle(int degrees) {
  int a = degrees % 360;
  if (a < 0) a += 360;
  return a > 180 ? a - 360 : a;
}

// The bands overlap: road implies window, between implies outside, and beyond60 stands apart. With
// the -28..24 window, 350 degrees is -10 and falls in both road and window. -26 is in the window
// but not the road. 30 is outside but not between, since between starts at 40.
BoomBands boomBands(int degrees, const BoomWindow& w) {
  const int a = signedBoomAngle(degrees);
  const int size = std::abs(a);
  BoomBands b;
  b.window = w.lo <= a && a <= w.hi;
  b.road = b.window && size <= 20;
  b.outside = !b.window;
  b.between = b.outside && size >= 40;
  b.beyond60 = size > 60;
  return b;
}

// Integer division truncates, so 0..19 mm is class 0 and 250 mm is class 12. 650 mm would be 32
// and is clamped to 30, and negative values clamp to 0.
int dbhClass(int dbh) { return std::clamp(dbh / 20, 0, 30); }

}  // namespace removal

namespace {

using TypeDefs::TSpeciesDbhTable;

// Adds one stem to a calculation area's removal. `bands` is null without boom angles.
void addStem(TypeDefs::TSubCluster& a, std::int64_t& hohSum, const TypeDefs::TStem& stem,
             const removal::BoomBands* bands) {
  // Species codes outside 1..5 are booked as species 5, so no stem is dropped. Row 0 is kept for
  // all species together.
  const std::size_t s = (stem.trslFS >= 1 && stem.trslFS <= 5) ? stem.trslFS : 5;
  const std::size_t k = static_cast<std::size_t>(removal::dbhClass(stem.dbh));
  const double dbh = stem.dbh;
  // Basal area in m² from a DBH in mm: 200 mm gives pi/4 × 0.04 ≈ 0.0314.
  const double g = std::numbers::pi / 4.0 * dbh * dbh / 1000000.0;
  // Each stem lands in four cells: its species and class, its species over all classes, all
  // species in its class, and the grand total. The totals therefore need no separate summing pass.
  for (std::size_t row : {s, std::size_t{0}})
    for (std::size_t cls : {k, std::size_t{TSpeciesDbhTable::allClasses}}) {
      auto& v = a.trslDbhUttArr[row][cls];
      v[0] += 1;
      v[1] += g;
      v[2] += stem.m3sub;
      // Basal-area weighted sums of the height field (divided by 100) and of the DBH. Dividing
      // them by the basal-area total in v[1] gives weighted means.
      v[3] += g * stem.tradhojd / 100.0;
      v[4] += g * dbh;
      v[5] += stem.m3sk;
    }
  // Summed per area and divided by the area's stem count in step 3.
  hohSum += stem.stemCoord.hoh;
  // Without boom angles, only the species and diameter table and the height sum are filled.
  if (!bands) return;
  // gyKranTrslArr rows 0..3 follow road, window, between and outside, each booked under the stem's
  // species and under column 0 for all species. gyKranArr row 3 instead holds the basal area
  // beyond 60 degrees.
  if (bands->window) {
    a.gyKranArr[1] += g;
    a.gyKranTrslArr[1][s] += g;
    a.gyKranTrslArr[1][0] += g;
    a.volKran += stem.m3sub;
  }
  if (bands->road) {
    a.gyKranArr[0] += g;
    a.gyKranTrslArr[0][s] += g;
    a.gyKranTrslArr[0][0] += g;
    a.dgvForeMs += g * dbh;
  }
  if (bands->between) {
    a.gyKranArr[2] += g;
    a.gyKranTrslArr[2][s] += g;
    a.gyKranTrslArr[2][0] += g;
    a.dgvUttMs += g * dbh;
  }
  if (bands->beyond60) a.gyKranArr[3] += g;
  if (bands->outside) {
    a.gyKranTrslArr[3][s] += g;
    a.gyKranTrslArr[3][0] += g;
  }
}

// Whether one limit of a logging form holds: -1 always holds.
bool holds(double limit, double value, bool isMinimum) {
  // -1 marks an unset limit, so the comparison is skipped. Every other limit is inclusive.
  if (limit == -1) return true;
  return isMinimum ? value >= limit : value <= limit;
}

// The first logging form whose limits all hold; the last entry (other
// cutting, without limits) catches every area no other entry takes.
int recogniseLoggingForm(const TypeDefs::TInst& rules, int tempSum, double meanStem, double volumeHa,
                         double basalAreaHa, double oh) {
  const auto& conds = rules.loggingFormCondArr;
  // Entries are tried in settings order, so the earliest entry whose limits all hold wins.
  for (std::size_t i = 0; i < conds.size(); ++i) {
    const auto& c = conds[i];
    using namespace TypeDefs;
    if (holds(c[lfMinTemperatureSum], tempSum, true) && holds(c[lfMaxTemperatureSum], tempSum, false) &&
        holds(c[lfMinMeanStemVolumeSub], meanStem, true) && holds(c[lfMaxMeanStemVolumeSub], meanStem, false) &&
        holds(c[lfMinVolumeSubPerHectare], volumeHa, true) && holds(c[lfMaxVolumeSubPerHectare], volumeHa, false) &&
        holds(c[lfMinBasalArea], basalAreaHa, true) && holds(c[lfMaxBasalArea], basalAreaHa, false) &&
        holds(c[lfMinDominantHeight], oh, true) && holds(c[lfMaxDominantHeight], oh, false))
      return static_cast<int>(i);
  }
  // When nothing matched, the last entry is taken; with no entries at all the index is 0.
  return conds.empty() ? 0 : static_cast<int>(conds.size()) - 1;
}

}  // namespace

removal::TBoomWindowLabels removal::DescribeRemoval(const TRemovalInputs& in,
                                                   std::vector<TypeDefs::TCluster>& clusters,
                                                   std::vector<TypeDefs::TStem>& stems) {
  const TypeDefs::TInst& rules = in.rules;
  const TAreaGrid& areaGrid = in.grid;
  const int lastReady = in.lastReady;
  const bool kranvinkel = in.kranvinkel;
  const double lat = in.lat;
  TBoomWindowLabels labels;

  // 1. Everything recomputed from the stems.
  std::vector<std::vector<std::int64_t>> hohSums(clusters.size());
  // Every area, the summary included, is zeroed first so a second run does not add onto the first.
  // hohSums runs parallel to the clusters and their areas.
  for (std::size_t ci = 0; ci < clusters.size(); ++ci) {
    hohSums[ci].assign(clusters[ci].subClusters.size(), 0);
    for (TypeDefs::TSubCluster& a : clusters[ci].subClusters) {
      a.trslDbhUttArr.clear();
      a.hoh = 0;
      a.alder = 0;
      a.dgvForeMs = a.dgvUttMs = 0;
      a.gyKranArr = {};
      a.gyKranTrslArr = {};
      a.volKran = 0;
    }
  }
  // With no clusters, or a summary cluster without areas, the function returns before the boom
  // labels are written, so they stay unset.
  if (clusters.empty() || clusters.back().subClusters.empty()) return labels;
  TypeDefs::TSubCluster& summary = clusters.back().subClusters.front();
  std::int64_t& summaryHoh = hohSums.back().front();

  // 2. The stems, each into its square's calculation area and into the summary.
  const removal::BoomWindow window = removal::boomWindow(in.manufacturer);
  if (kranvinkel) {
    const int w = window.halfWidth;
    labels.set = true;
    labels.halfWidth = std::to_string(w);
    // A window not centred on zero builds its labels from w - 2 and w + 2. A centred one uses -w
    // and +w, e.g. "(Inom -32 och +32 grader.)".
    if (window.lo != -w) {
      const std::string l46 = "(Inom " + std::to_string(-w - 2) + " och +" + std::to_string(w - 2) + " grader.)";
      const std::string l47 =
          "Kranvinklar för stickväg:      " + std::to_string(w + 2) + " till -" + std::to_string(w - 2) + " grader.";
      labels.window = sel(l46, l46, l46, "", "F");
      labels.roadAngles = sel(l47, l47, l47, "", "F");
    } else {
      const std::string l46 = "(Inom -" + std::to_string(w) + " och +" + std::to_string(w) + " grader.)";
      const std::string l47 =
          "Kranvinklar för stickväg:      -" + std::to_string(w) + " till +" + std::to_string(w) + " grader.";
      labels.window = sel(l46, l46, l46, "", "F");
      labels.roadAngles = sel(l47, l47, l47, "", "F");
    }
    labels.roadAnglesWidth = 200;
  }
  if (!areaGrid.empty() && areaGrid.squareSize() > 0) {
    const bool crane = in.craneCoordinates;
    // With crane coordinates, only stems up to lastReady have a computed crane position. The min
    // keeps the bound inside the vector, and an empty vector gives -1 and no iterations.
    const int last = crane ? std::min(lastReady, static_cast<int>(stems.size()) - 1) : static_cast<int>(stems.size()) - 1;
    for (int n = 0; n <= last; ++n) {
      TypeDefs::TStem& stem = stems[static_cast<std::size_t>(n)];
      // Unpositioned stems are skipped before their cluster fields are written, so they keep what
      // they held.
      if (stem.stemCoord.RT90Y <= 0) continue;
      // The square the grid binned the stem into.
      const std::int64_t easting = crane ? stem.stemCoord.kranRT90Y : stem.stemCoord.RT90Y;
      const std::int64_t northing = crane ? stem.stemCoord.kranRT90X : stem.stemCoord.RT90X;
      const TSquareIndex at = areaGrid.squareOf(easting, northing);
      const TypeDefs::TGridData& sq = areaGrid.at(at.i, at.j);
      // Written even for a square outside every area, so the stem carries the square's negative
      // index.
      stem.cluster = sq.clusterIndex;
      stem.subCluster = sq.subClusterIndex;
      if (sq.subClusterIndex < 0 || sq.clusterIndex < 0) continue;
      const auto ci = static_cast<std::size_t>(sq.clusterIndex);
      const auto ai = static_cast<std::size_t>(sq.subClusterIndex);
      // ci + 1 >= size excludes the last cluster, the summary; a stem binned there would otherwise
      // be booked into the summary twice.
      if (ci + 1 >= clusters.size() || ai >= clusters[ci].subClusters.size()) continue;
      removal::BoomBands bands;
      if (kranvinkel) bands = removal::boomBands(stem.stemCoord.craneAngle, window);
      const removal::BoomBands* b = kranvinkel ? &bands : nullptr;
      addStem(clusters[ci].subClusters[ai], hohSums[ci][ai], stem, b);
      addStem(summary, summaryHoh, stem, b);
    }
  }

  // 3. Species, height above sea level, temperature sum and logging form of every area.
  for (std::size_t ci = 0; ci < clusters.size(); ++ci)
    for (std::size_t ai = 0; ai < clusters[ci].subClusters.size(); ++ai) {
      TypeDefs::TSubCluster& a = clusters[ci].subClusters[ai];
      // Areas without positive area stay as zeroed in step 1. This guard also keeps the
      // per-hectare divisions below from dividing by zero.
      if (!(a.area > 0)) continue;
      const auto& u = a.trslDbhUttArr;
      const int all = TSpeciesDbhTable::allClasses;
      auto V = [&](std::size_t s) { return u[s][all][2]; };
      auto G = [&](std::size_t s) { return u[s][all][1]; };
      const double stemsTaken = u[0][all][0];
      // B when rows 3 and 5 together exceed half the total volume (total 100, rows 3+5 = 60).
      // Otherwise G when row 2 outweighs rows 1 and 4 together, otherwise T.
      if (V(0) / 2 < V(3) + V(5))
        a.domTrsl = 'B';
      else if (V(2) > V(1) + V(4))
        a.domTrsl = 'G';
      else
        a.domTrsl = 'T';
      a.TGLUtt.clear();
      // Basal-area percentages of species 1..5, joined as "60 - 30 - 5 - 5 - 0". Each share is
      // rounded on its own, so they need not sum to 100. An area without basal area reads all
      // zeros.
      for (std::size_t s = 1; s <= 5; ++s) {
        if (s > 1) a.TGLUtt += " - ";
        a.TGLUtt += std::to_string(G(0) > 0 ? roundHalfEven(100.0 * G(s) / G(0)) : 0);
      }
      // The mean height above sea level of the area's stems. With no stems it is 0, which
      // temperatureSum counts as 200 m.
      a.hoh = stemsTaken > 0 ? static_cast<int>(roundHalfEven(static_cast<double>(hohSums[ci][ai]) / stemsTaken)) : 0;
      a.tempSum = siteindex::temperatureSum(lat, a.hoh);
      const double meanStem = stemsTaken > 0 ? V(0) / stemsTaken : 0;
      // Passes the mean stem volume, the volume and basal area per hectare, and the area's
      // dominant height OH as it stands.
      const int form = recogniseLoggingForm(rules, a.tempSum, meanStem, V(0) / a.area, G(0) / a.area, a.OH);
      a.loggingFormIndex = static_cast<std::uint8_t>(std::clamp(form, 0, 255));
    }
  return labels;
}

}  // namespace quorvik
