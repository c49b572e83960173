// Stands due for thinning: every sub-stand has grown above the thinning
// template's thin-now line, and each grade aim leaves it where it says: on
// the template's line, clearly below its band or clearly above it, with the
// template's verdict on the true remaining stand in the truth.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

#include "simulate.h"
#include "thinning.h"
#include "truth.h"

namespace standsim::test {
namespace {

struct AimCase {
  const char* name;
  GradeAim aim;
  const char* judgement;  // what every sub-stand should get, "" when the aim sets none
  double within;          // m2/ha: how close the true remaining stand lies to the aim
};

// Printed as its name in the test listing, not as the record's bytes.
void PrintTo(const AimCase& c, std::ostream* os) { *os << c.name; }

class DueStands : public ::testing::TestWithParam<AimCase> {};

TEST_P(DueStands, AboveTheThinNowLineAndLeftWhereAimed) {
  const AimCase& c = GetParam();
  int stands = 0, judged = 0;
  for (std::uint64_t seed : {3u, 4u, 5u, 6u}) {
    SimOptions o;
    o.seed = seed;
    o.areaHa = 3;
    o.gradeAim = c.aim;
    const SimResult r = simulate(o);
    rapidjson::Document truth;
    truth.Parse(truthJson(r).c_str());
    ASSERT_FALSE(truth.HasParseError());
    for (const auto& s : truth["stands"].GetArray()) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed) + " stand " + std::to_string(s["id"].GetInt()));
      const auto& t = s["template"];
      const double before = t["basal_area_before_ha"].GetDouble(), after = t["basal_area_after_ha"].GetDouble();
      const double thinNow = t["thin_now_ha"].GetDouble();
      EXPECT_DOUBLE_EQ(before, s["before"]["basal_area_ha"].GetDouble());
      EXPECT_DOUBLE_EQ(after, s["after"]["basal_area_ha"].GetDouble());
      // Above the thin-now line, by at most the spread of stands due.
      EXPECT_GE(before, thinNow - 0.01);
      EXPECT_LE(before, thinNow * (1 + kAboveThinNowMax) + 0.01);
      EXPECT_GT(thinNow, t["upper_ha"].GetDouble());
      EXPECT_LT(t["lower_ha"].GetDouble(), t["line_ha"].GetDouble());
      EXPECT_LT(t["line_ha"].GetDouble(), t["upper_ha"].GetDouble());
      ++stands;
      if (c.aim == GradeAim::Share) {
        EXPECT_TRUE(t["aimed_after_ha"].IsNull());
        EXPECT_NEAR(s["grade"].GetDouble(), o.grade, 0.06);
        continue;
      }
      const double aimed = t["aimed_after_ha"].GetDouble();
      // A light thinning still takes the strip roads: where they alone take
      // the stand below the aim, it is left where they leave it.
      if (c.aim != GradeAim::Light || after > aimed - c.within) {
        EXPECT_NEAR(after, aimed, c.within);
      }
      judged += std::string(t["judgement"].GetString()) == c.judgement;
    }
  }
  EXPECT_EQ(stands, 12);
  // Every template-aimed and heavy sub-stand gets its verdict; a light one
  // wherever the roads leave enough.
  if (c.aim == GradeAim::Template || c.aim == GradeAim::Heavy) {
    EXPECT_EQ(judged, stands);
  }
  if (c.aim == GradeAim::Light) {
    EXPECT_GE(judged, stands * 3 / 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Aims, DueStands,
                         ::testing::Values(AimCase{"share", GradeAim::Share, "", 0},
                                           AimCase{"template", GradeAim::Template, "right", 1.6},
                                           AimCase{"heavy", GradeAim::Heavy, "too hard", 1.2},
                                           AimCase{"light", GradeAim::Light, "too light", 1.2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The template aim spreads the sub-stands around the line as operators do,
// not all onto it.
TEST(DueStands, TemplateAimSpreadsAroundTheLine) {
  double below = 0, above = 0;
  for (std::uint64_t seed = 20; seed < 28; ++seed) {
    SimOptions o;
    o.seed = seed;
    o.areaHa = 2;
    o.gradeAim = GradeAim::Template;
    const SimResult r = simulate(o);
    for (const auto& obj : r.objects)
      for (std::size_t si = 0; si < obj.stands.size(); ++si) {
        const double offset = aimedBasalArea(obj, si, o) - templateBand(obj, si).line();
        EXPECT_LE(std::abs(offset), 1.5);
        (offset < 0 ? below : above) += 1;
      }
  }
  EXPECT_GE(below, 4);
  EXPECT_GE(above, 4);
}

}  // namespace
}  // namespace standsim::test
