#pragma once
// The prognosis of the remaining stand of one calculation area from its
// removal: a target basal area after thinning gives the thinning grade, a
// model may replace the thinning quotient of the logging form, removal shares
// per 20-mm diameter class are fitted to both, and the stand before and after
// the thinning is built from the shares.
//
// The models work on one calculation area whose removal table still holds
// the sums of basal area x height and basal area x diameter (values 3 and 4
// of trslDbhUttArr), as the removal description leaves them.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "analysis/calcareas/calcareas.h"
#include "settings/tinst.h"

namespace quorvik::prognosis {

// Fixed values of the models.
inline constexpr int shareClasses = 31;        // 20-mm classes 0..30
inline constexpr double shareCap = 0.95;       // highest removal share of a class
inline constexpr double shareStep = 0.005;     // one step of a share
inline constexpr double targetTolerance = 2.5; // m2/ha around the target
inline constexpr double noFloor = 2147483647;  // minUttProc before any floor is set

// What the models read besides the calculation area.
struct TPrognosisContext {
  bool kranvinkel = false;          // the object has boom angles
  bool onlyDomHeightModel = false;  // "Prognos endast med övre-höjdsmodell"
  bool useLaser = false;            // CBAnvLaser: laser data in the grade model
  bool* laserOutdated = nullptr;    // set when the laser heights differ too much (CBAnvLaser's tag)
  // Detects the strip roads and the density along them, for an area whose
  // kv30 is still -1; afterwards the area's kv30 and tathetSt are read again.
  // May be empty (nothing is run).
  std::function<void()> ensureDensity;
};

// The prognosis of the remaining stand of every calculation area of the
// clusters with kvarPrognos: the thinning areas get a target, a grade, a
// quotient, removal shares and the stand before and after; the others a
// message saying why they get none.
void PrognoseRemainingStand(std::vector<TypeDefs::TCluster>& clusters, const TypeDefs::TInst& rules,
                            const TPrognosisContext& ctx);

// Species shares of the removed volume in whole percent: c pine and
// contorta, g spruce, b = 100 - c - g broadleaf. A removal without volume
// counts as pine.
struct TSpeciesShares {
  int c = 0, g = 0, b = 0;
  bool broadleaf() const { return b > 50; }
};
TSpeciesShares speciesShares(const TypeDefs::TSubCluster& a);

// The target basal area after thinning (malGy, gyIntervall) and the thinning
// grade gStyrka; `density`: the strip-road density may adjust the target.
void ThinningGradeModel(TypeDefs::TSubCluster& a, const TPrognosisContext& ctx, bool density);

// The thinning quotient from the boom-angle split of the removal; replaces
// gKvot (and sets gModell "/2014") when it lies within 0.7..1.1.
void ThinningQuotientModel(TypeDefs::TSubCluster& a, const TPrognosisContext& ctx);

// The removal shares, the stand before and after the thinning, the species
// mix after, grade, quotient, success and result message.
void StandBeforeAndAfter(TypeDefs::TSubCluster& a, const TPrognosisContext& ctx);

// Fits uttProcArr so that the removal meets gStyrka and gKvot.
void FitRemovalShares(TypeDefs::TSubCluster& a);

// Quotient (mean diameter of the removal over that of the remaining stand)
// and grade (removed basal area over basal area before) that shares p give.
// Classes whose share is not above 0 count as not harvested.
struct TGradeQuotient {
  double quotient = 1;
  double grade = 0;
};
TGradeQuotient RemovalGradeAndQuotient(const TypeDefs::TSubCluster& a, const std::vector<double>& p);

// The pivot class where FitRemovalShares starts turning the shares.
int initialPivot(const TypeDefs::TSubCluster& a);

// The name of a logging form for the no-prognosis message: the ID itself in
// Swedish and Norwegian, a translation in English and Finnish (empty for an
// ID without one).
std::string loggingFormName(const std::string& id);

}  // namespace quorvik::prognosis
