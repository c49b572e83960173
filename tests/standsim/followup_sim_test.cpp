// The follow-up on simulated thinnings: the inventory of the standing trees
// against the simulated remaining stand, the crane-angle selection against
// the simulated strip road trees, and the prognosis and the template's
// verdict of stands thinned to their template line, clearly below its band
// or clearly above it, against the simulated stand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

#include "analysis/prognosis/templateverdict.h"
#include "opened.h"
#include "settings/settingsdocument.h"

namespace standsim::test {
namespace {

TEST(SimulatedFollowUp, InventoryAfterColumnMatchesTheStandingTrees) {
  SimOptions o = smallRun(7, 1500);
  o.inventory = true;
  TempDir dir("inventory");
  Opened op;
  openSimulated(o, dir, &op);
  auto& w = *op.w;
  const auto& truth = op.written.truth;
  ASSERT_TRUE(truth.HasMember("inventory"));
  const auto& inv = truth["inventory"][0];
  w.btnImportInvClick({dir.path() / inv["file"].GetString()});
  ASSERT_TRUE(w.messages.empty()) << w.messages.front();
  // Species names of the file (ISO 8859-1) matched to the classes.
  ASSERT_EQ(w.inventory.invTrslArr.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(w.inventory.invTrslArr[i].trslNamn, inv["species"][static_cast<rapidjson::SizeType>(i + 1)]["name"].GetString());
    EXPECT_EQ(w.inventory.invTrslArr[i].fsSpIndex, i + 1);
  }
  const auto& after = w.selection.tableSums[2];  // the "after" block, by species slot
  for (rapidjson::SizeType k = 0; k <= 5; ++k) {
    const auto& t = inv["species"][k];
    const auto& a = after[k];
    SCOPED_TRACE("species slot " + std::to_string(k));
    // From the inventory alone: exact.
    EXPECT_EQ(a[0], t["stems"].GetInt());
    EXPECT_DOUBLE_EQ(a[2], t["basal_area_m2"].GetDouble());
    if (a[2] > 0) {
      EXPECT_NEAR(a[4] / a[2], t["dgv_mm"].GetDouble(), 1e-9);
    }
    // From the class functions of the harvested stems: within a few percent
    // for the species with many trees.
    if (t["stems"].GetInt() >= 150) {
      EXPECT_NEAR(a[1] / t["m3sub"].GetDouble(), 1.0, 0.06);
      EXPECT_NEAR(a[5] / a[2] / t["hgv_m"].GetDouble(), 1.0, 0.06);
    }
    std::printf("slot %u: %g stems, volume %.2f vs %.2f m3, HGV %.2f vs %.2f m\n", k, a[0], a[1],
                t["m3sub"].GetDouble(), a[2] > 0 ? a[5] / a[2] : 0.0, t["hgv_m"].GetDouble());
  }
  // The table shows the same.
  EXPECT_EQ(w.selection.sgSammanstallning.at(7, 1), std::to_string(inv["species"][0]["stems"].GetInt()));
}

TEST(SimulatedFollowUp, CraneAngleSelectionFindsTheStripRoadTrees) {
  SimOptions o = smallRun(8, 2000);
  // Roads 4 m wide: the trees standing just beside a narrower felled band,
  // straight ahead of the machine, would be counted as taken between the roads.
  o.roadWidth = 4;
  TempDir dir("selection");
  Opened op;
  openSimulated(o, dir, &op, false);
  auto& w = *op.w;
  std::string msg;
  ASSERT_TRUE(w.controls.set("rbKranvinkel", "true", msg));
  w.UrvalAvverkade();
  std::map<std::int64_t, bool> inRoad;
  for (const auto& s : op.written.truth["stems"].GetArray()) inRoad[s["key"].GetInt64()] = s["in_road"].GetBool();
  int roadTrees = 0, found = 0, between = 0, selected = 0;
  for (const auto& s : w.stems) {
    auto it = inRoad.find(s.stemKey);
    ASSERT_NE(it, inRoad.end());
    roadTrees += it->second;
    found += it->second && s.passed;
    between += !it->second && s.passed;
    selected += s.passed != 0;
  }
  std::printf("%zu stems, %d strip road trees: the selection (crane angle within 30 degrees) takes %d, "
              "%d of them in the roads and %d from between the roads\n",
              w.stems.size(), roadTrees, selected, found, between);
  ASSERT_GT(roadTrees, 50);
  // Road trees standing to the side of the machine are felled at wider
  // angles; trees between the roads straight ahead at narrow ones.
  EXPECT_GE(found, roadTrees * 3 / 4);
  EXPECT_LE(between, selected / 5);
}

struct AreaVerdict {
  double area = 0, predicted = 0, truth = 0;
  bool successful = false;
  int gradeClass = -1;  // of the template's height interval; 4 and 5: 40 % and more
  double grade = 0;
  std::string model;  // the grade model's tag; "/2021" when the strip-road density was used
  double kv30 = 0, target = 0, height = 0;
  int tathetSt = 0;
  // The template's judgement on the predicted remaining stand, and on the
  // basal area truly left in the area's squares (at the area's own dominant
  // height and species).
  quorvik::verdict::TemplateJudgement judged = quorvik::verdict::TemplateJudgement::None;
  quorvik::verdict::TemplateJudgement truthJudged = quorvik::verdict::TemplateJudgement::None;
};

// The calculation areas of a simulated object with the basal area left
// standing in their squares.
std::vector<AreaVerdict> verdicts(const SimOptions& o, const TempDir& dir) {
  Opened op;
  openSimulated(o, dir, &op);
  auto& w = *op.w;
  std::map<std::pair<int, int>, double> left;
  const double g = w.areaGrid.squareSize();
  for (const auto& obj : op.written.result.objects)
    for (const auto& t : obj.trees) {
      if (t.removed) continue;
      const int i = static_cast<int>(std::floor((t.pos.e - w.areaGrid.originEasting()) / g));
      const int j = static_cast<int>(std::floor((t.pos.n - w.areaGrid.originNorthing()) / g));
      if (!w.areaGrid.inside(i, j)) continue;
      const auto& sq = w.areaGrid.at(i, j);
      if (!(sq.area > 0) || sq.clusterIndex < 0 || sq.subClusterIndex < 0) continue;
      left[{sq.clusterIndex, sq.subClusterIndex}] += std::numbers::pi / 4 * t.dbh * t.dbh / 1e6;
    }
  std::vector<AreaVerdict> out;
  for (const auto& [key, b] : left) {
    const auto& c = w.clusters[static_cast<std::size_t>(key.first)];
    if (!c.kvarPrognos) continue;
    const auto& a = c.subClusters[static_cast<std::size_t>(key.second)];
    if (!(a.area > 0) || a.trslKvarArr.empty()) continue;
    AreaVerdict v;
    v.area = a.area;
    v.predicted = a.trslKvarArr[0][1] / a.area;
    v.truth = b / a.area;
    v.successful = a.successful;
    v.gradeClass = a.instIndexArr[4];
    v.grade = a.gStyrka;
    v.model = a.gModell;
    v.kv30 = a.kv30;
    v.tathetSt = a.tathetSt;
    v.target = a.malGy;
    v.height = a.OH;
    const auto& inst = quorvik::defaultInst();
    const std::string form = inst.loggingFormArr.size() > a.loggingFormIndex ? inst.loggingFormArr[a.loggingFormIndex][0] : "";
    v.judged = quorvik::verdict::judgeArea(a, inst, form);
    v.truthJudged = quorvik::verdict::judge(quorvik::verdict::templateCurves(inst, form, a.domTrsl, a.SI, a.OH), v.truth);
    out.push_back(v);
  }
  return out;
}

TEST(SimulatedFollowUp, TemplateGradedStandsAndHeavyAndLightOnes) {
  using quorvik::verdict::TemplateJudgement;
  double sumAbs = 0, worst = 0, area = 0, within = 0, templateGrade = 0, agreed = 0;
  std::map<TemplateJudgement, double> templateJudged;  // area by the prognosis's judgement
  int n = 0;
  for (unsigned seed = 61; seed <= 70; ++seed) {
    SimOptions o = smallRun(seed, 3000);
    o.gradeAim = GradeAim::Template;
    TempDir dir("template" + std::to_string(seed));
    for (const auto& v : verdicts(o, dir)) {
      const double e = std::fabs(v.predicted - v.truth);
      std::printf("seed %u: %.2f ha, remaining %.1f predicted, %.1f simulated m2/ha, grade %.2f, model %s (kv30 %.2f, "
                  "%d stems, height %.1f m, target %.1f), %s / %s\n",
                  seed, v.area, v.predicted, v.truth, v.grade, v.model.c_str(), v.kv30, v.tathetSt, v.height, v.target,
                  quorvik::verdict::judgementText(v.judged), quorvik::verdict::judgementText(v.truthJudged));
      sumAbs += e * v.area;
      area += v.area;
      within += e <= 1.0 ? v.area : 0;
      templateGrade += v.grade * v.area;
      agreed += v.judged == v.truthJudged ? v.area : 0;
      templateJudged[v.judged] += v.area;
      worst = std::max(worst, e);
      ++n;
    }
  }
  ASSERT_GT(n, 5);
  std::printf("template grade, ten seeds: %d areas, %.1f ha; area-weighted mean absolute error %.2f m2/ha, "
              "largest %.2f m2/ha, %.0f %% of the area within 1 m2/ha; verdict as the truth's on %.0f %% of the area\n",
              n, area, sumAbs / area, worst, 100 * within / area, 100 * agreed / area);
  // The simulated stands are thinned to the template's line; the
  // prognosis's target is the line moved towards the stand before the
  // thinning that the strip roads' basal area per length implies.
  EXPECT_LT(sumAbs / area, 1.5);
  // An area along the object's edge, whose squares hold trees beyond the
  // crane's reach that nobody thinned, may lie farther off.
  EXPECT_LT(worst, 7.5);
  EXPECT_GT(agreed, 0.7 * area);

  // Thinned clearly below the template's band, or left clearly above it:
  // the prognosis sees a harder (lighter) thinning than the template
  // thinning, and the template judges it too hard (too light) far more often
  // than the template-thinned objects. Not always: the prognosis predicts
  // the stand left at its target (moved by the strip-road density model two
  // thirds of the way towards its own estimate), so a thinning far from the
  // line is seen only in part.
  struct Aim {
    GradeAim aim;
    TemplateJudgement judgement;
    const char* name;
  };
  for (const Aim a : {Aim{GradeAim::Heavy, TemplateJudgement::TooHard, "heavy"},
                      Aim{GradeAim::Light, TemplateJudgement::TooLight, "light"}}) {
    double hit = 0, all = 0, grade = 0;
    for (unsigned seed = 71; seed <= 73; ++seed) {
      SimOptions o = smallRun(seed, 3000);
      o.gradeAim = a.aim;
      TempDir dir(std::string(a.name) + std::to_string(seed));
      for (const auto& v : verdicts(o, dir)) {
        std::printf("%s seed %u: %.2f ha, remaining %.1f predicted, %.1f simulated, %s, grade %.2f, model %s "
                    "(kv30 %.2f, %d stems, target %.1f), %s / %s\n",
                    a.name, seed, v.area, v.predicted, v.truth, v.successful ? "successful" : "failed", v.grade,
                    v.model.c_str(), v.kv30, v.tathetSt, v.target, quorvik::verdict::judgementText(v.judged),
                    quorvik::verdict::judgementText(v.truthJudged));
        all += v.area;
        hit += v.judged == a.judgement ? v.area : 0;
        grade += v.grade * v.area;
      }
    }
    ASSERT_GT(all, 0);
    std::printf("%s: %.0f %% of %.1f ha judged %s; predicted grade %.2f against %.2f for the template-thinned objects\n",
                a.name, 100 * hit / all, all, quorvik::verdict::judgementText(a.judgement), grade / all,
                templateGrade / area);
    EXPECT_GT(hit, 0.2 * all) << a.name;
    EXPECT_GT(hit / all, 3 * templateJudged[a.judgement] / area) << a.name;
    if (a.aim == GradeAim::Heavy) {
      EXPECT_GT(grade / all, templateGrade / area + 0.05);
    } else {
      EXPECT_LT(grade / all, templateGrade / area - 0.05);
    }
  }
}

}  // namespace
}  // namespace standsim::test
