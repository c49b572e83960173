// The prognosis of the whole object: the successful calculation areas'
// remaining stand and stand before the thinning summed into the summary area.
#include "analysis/prognosis/wholeobjectprognosis.h"

#include <string>

#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

// Treats the first calculation area of the last cluster as the summary area and sums every earlier
// cluster whose kvarPrognos is set. An empty cluster list, or a last cluster without areas,
// returns false with nothing changed.
bool sumWholeObjectPrognosis(std::vector<TypeDefs::TCluster>& clusters, double& arealPrognosValda,
                              bool& kvarPrognoser) {
  if (clusters.empty() || clusters.back().subClusters.empty()) return false;
  const std::size_t summaryIndex = clusters.size() - 1;
  TypeDefs::TSubCluster& W = clusters.back().subClusters.front();

  // 1.
  arealPrognosValda = 0;
  W.gKvot = 0;
  W.trslKvarArr.clear();
  W.trslForeArr.clear();
  // 2. The successful areas' tables; heights and diameters weighted by basal area.
  for (std::size_t i = 0; i < summaryIndex; ++i) {
    const TypeDefs::TCluster& c = clusters[i];
    if (!c.kvarPrognos) continue;
    for (const TypeDefs::TSubCluster& C : c.subClusters) {
      if (!(C.area > 0) || !C.successful) continue;
      arealPrognosValda += C.area;
      // The thinning quotient is summed weighted by each area's remaining basal area in the first
      // row, then divided back in step 3; it becomes -1 when no basal area remains.
      W.gKvot += C.gKvot * C.trslKvarArr[0][1];
      for (std::size_t s = 0; s < 6; ++s)
        for (std::size_t v = 0; v < 6; ++v) {
          // Columns 3 and 4 are summed as products with the row's basal area (column 1) and
          // divided by the summed basal area in step 4, so they come out as basal-area-weighted
          // means.
          const bool weighted = v == 3 || v == 4;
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
    // The grade is removal over removal plus remaining, both per hectare but over different areas:
    // removal per hectare of the summary area, remaining per hectare of the summed areas. Example:
    // 10 m2 removed on 5 ha gives 2, and 60 m2 remaining on 4 ha gives 15, so the grade is 2/17,
    // shown as 12 %.
    const double a = W.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses][1] / W.area;
    const double b = a + W.trslKvarArr[0][1] / arealPrognosValda;
    if (b > 0) {
      W.gStyrka = a / b;
      W.resultMessage = sel("Gallringsstyrka: ", "Thinning grade: ", "Tynningsstyrka: ", "", "Harvennusvoimakkuus: ") +
                        std::to_string(roundHalfEven(100 * W.gStyrka)) + " %\r\nGallringskvot: " +
                        generalText(static_cast<double>(roundHalfEven(W.gKvot * 100)) / 100);
      W.successful = true;
      done = true;
    }
  }
  // 7.
  if (!done) {
    kvarPrognoser = false;
    clusters.back().kvarPrognos = false;
  }
  return W.successful;
}

}  // namespace quorvik
