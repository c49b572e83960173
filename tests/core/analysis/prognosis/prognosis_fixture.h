#pragma once
// An object of calculation areas for the prognosis of the remaining stand,
// without a workspace: the rules with one logging form, and areas whose
// removal is built stem class by stem class as the removal description
// leaves it, handed to PrognoseRemainingStand with its context. The removal
// builder and the logging form serve the workspace's prognosis tests too.
#include <algorithm>
#include <array>
#include <cstddef>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/calcareas/calcareas.h"
#include "analysis/prognosis/prognosis.h"
#include "settings/settingsdocument.h"
#include "settings/tinst.h"

namespace quorvik::testing {

constexpr std::size_t allClasses = 31;  // the removal's column of all diameter classes

// The rules' one logging form, a thinning or not, with its thinning quotient.
inline void setLoggingForm(TypeDefs::TInst& rules, const std::string& id, bool thinning, double quotient) {
  rules.loggingFormArr = {{id, "", "", thinning ? "True" : "False"}};
  std::array<double, 12> limits;
  limits.fill(-1);
  limits[TypeDefs::lfThinningQuotient] = quotient;
  rules.loggingFormCondArr = {limits};
}

// Adds n removed stems of `dbh` mm and `height` m of species class
// `species`, `vol` m3 each, to the area's removal, in their diameter class
// and in the column of all classes, of the species and of all species.
inline void addRemoval(TypeDefs::TSubCluster& a, int n, int dbh, std::size_t species, double height, double vol) {
  const double g = std::numbers::pi / 4 * dbh * dbh / 1e6;
  const std::size_t k = static_cast<std::size_t>(std::min(dbh / 20, 30));
  for (std::size_t row : {species, std::size_t{0}})
    for (std::size_t cls : {k, allClasses}) {
      auto& v = a.trslDbhUttArr[row][cls];
      v[0] += n;
      v[1] += n * g;
      v[2] += n * vol;
      v[3] += n * g * height;
      v[4] += n * g * dbh;
      v[5] += n * vol * 1.2;
    }
}

struct PrognosisObject {
  TypeDefs::TInst rules = defaultInst();
  std::vector<TypeDefs::TCluster> clusters;
  prognosis::TPrognosisContext context;

  // The rules' one logging form, a thinning or not, with its thinning quotient.
  void loggingForm(const std::string& id, bool thinning, double quotient) {
    setLoggingForm(rules, id, thinning, quotient);
  }
  // A calculation area of `ha` hectares and dominant height `OH` in a new
  // cluster that qualifies for a prognosis.
  TypeDefs::TSubCluster& area(double ha, double OH) {
    TypeDefs::TCluster& c = clusters.emplace_back();
    c.kvarPrognos = true;
    TypeDefs::TSubCluster& a = c.subClusters.emplace_back();
    a.area = ha;
    a.OH = OH;
    return a;
  }
  // Adds n removed stems of `dbh` mm and `height` m of species class
  // `species`, `vol` m3 each, to the area's removal and its stem count.
  static void removed(TypeDefs::TSubCluster& a, int n, int dbh, std::size_t species = 1, double height = 18,
                      double vol = 0.1) {
    addRemoval(a, n, dbh, species, height, vol);
    a.stemCount += n;
  }
  void run() { prognosis::PrognoseRemainingStand(clusters, rules, context); }
};

}  // namespace quorvik::testing
