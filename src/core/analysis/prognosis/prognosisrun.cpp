// The prognosis of the remaining stand for every calculation area of the
// clusters that qualify for one: the thinning areas get a target, a grade,
// a quotient, removal shares and the stand before and after; the others say
// why they get none.
#include "analysis/prognosis/prognosis.h"
#include "common/language.h"

namespace quorvik {

void prognosis::PrognoseRemainingStand(std::vector<TypeDefs::TCluster>& clusters, const TypeDefs::TInst& rules,
                                       const TPrognosisContext& ctx) {
  const bool kranvinkel = ctx.kranvinkel;
  for (TypeDefs::TCluster& c : clusters) {
    if (!c.kvarPrognos) continue;
    for (TypeDefs::TSubCluster& a : c.subClusters) {
      if (!(a.area > 0)) continue;
      a.resultMessage = sel("För litet underlag för prognos.", "Basis for prognosis too small.",
                            "För litet underlag för prognos.", "", "F");
      a.uttProcArr.assign(prognosis::shareClasses, 0.0);
      a.gModell = "/2011";
      if (a.stemCount < rules.minPrognosisStemCount) continue;

      const std::size_t form = a.loggingFormIndex;
      const std::string id = form < rules.loggingFormArr.size() ? rules.loggingFormArr[form][0] : std::string();
      const bool thinning = form < rules.loggingFormArr.size() && rules.loggingFormArr[form][3] == "True";
      if (!thinning) {
        a.resultMessage = sel("Ingen prognos p.g.a. avverkn.typ ", "No prognosis due to logging form ",
                              "Ingen prognos p.g.a. hogstform ", "", "F") +
                          prognosis::loggingFormName(id);
        continue;
      }
      a.minUttProc = prognosis::noFloor;
      a.gKvot = form < rules.loggingFormCondArr.size() ? rules.loggingFormCondArr[form][TypeDefs::lfThinningQuotient]
                                                       : rules.defaultGKvot;
      // Tall broadleaf first thinnings take thicker trees than the form says.
      if (prognosis::speciesShares(a).broadleaf() && a.OH > 14.5 &&
          (id == "Förstagallring" || id == "Sen förstagallring"))
        a.gKvot = -0.0311 * a.OH + 1.2521;
      if (kranvinkel) prognosis::ThinningQuotientModel(a, ctx);
      prognosis::ThinningGradeModel(a, ctx, true);
      prognosis::StandBeforeAndAfter(a, ctx);
    }
  }
}

}  // namespace quorvik
