// The prognosis of the remaining stand of an object's calculation areas,
// called with its clusters, rules and context, on removals checked against
// a hand computation: which areas get a prognosis and which say why not,
// and for a thinning the grade, the stand before and after and the verdict.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/prognosis/prognosis.h"
#include "core/language_scope.h"
#include "prognosis_fixture.h"

namespace quorvik {
namespace {

using testing::PrognosisObject;

// One hectare of pine with a dominant height of 18 m thinned with a
// quotient of 1: the target after thinning is the pine line,
// 0.7955 x 18 + 4.60431 = 18.92331 m2/ha, and the grade the removal's share
// of removal plus target, at least 0.1 and at most 0.5. Every class then
// loses that share: the stand before is the removal over the grade, the
// stand after the removal times (1 - grade) over the grade. The target is
// met within 2.5 m2/ha of the remaining basal area to 0.1 m2.
TEST(PrognosisRun, ThinningOfPineAgainstAHandComputation) {
  const double target = 0.7955 * 18 + 4.60431;
  const double stem150 = std::numbers::pi / 4 * 0.15 * 0.15;  // m2
  struct Case {
    int stems;           // of 150 mm removed
    double grade;
    int stemsBefore, stemsAfter;
    bool successful;
    const char* message;
  };
  const Case cases[] = {
      // 1.767 m2 over 20.690: 0.085, raised to the lowest grade; 15.9 m2 remain.
      {100, 0.1, 1000, 900, false, "Prognos för kvarvarande skog misslyckades."},
      // 5.301 m2 over 24.225: 0.2188; exactly the target remains.
      {300, 300 * stem150 / (300 * stem150 + target), 1371, 1071, true, "Gallringsstyrka: 22%\r\nGallringskvot: 1"},
      // 35.34 m2 over 54.27: 0.651, held at 0.5 for conifers; 35.3 m2 remain.
      {2000, 0.5, 4000, 2000, false, "Prognos för kvarvarande skog misslyckades."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stems);
    PrognosisObject t;
    t.loggingForm("Förstagallring", true, 1);
    auto& a = t.area(1, 18);
    PrognosisObject::removed(a, c.stems, 150);
    t.run();
    const double Gu = c.stems * stem150;
    EXPECT_NEAR(a.malGy, 18.92331, 1e-9);
    EXPECT_EQ(a.gModell, "/2011");
    EXPECT_NEAR(a.gStyrka, c.grade, 1e-12);
    EXPECT_EQ(a.gKvot, 1);
    ASSERT_EQ(a.uttProcArr.size(), 31u);
    for (std::size_t k = 0; k < 31; ++k) EXPECT_NEAR(a.uttProcArr[k], k == 7 ? c.grade : 0.0, 1e-12) << k;
    EXPECT_NEAR(a.trslForeArr[0][1], Gu / c.grade, 1e-9);
    EXPECT_NEAR(a.trslKvarArr[0][1], Gu * (1 - c.grade) / c.grade, 1e-9);
    EXPECT_NEAR(a.trslKvarArr[1][1], a.trslKvarArr[0][1], 1e-12);  // all pine
    EXPECT_EQ(a.trslForeArr[0][0], c.stemsBefore);
    EXPECT_EQ(a.trslKvarArr[0][0], c.stemsAfter);
    EXPECT_NEAR(a.trslKvarArr[0][3], 18, 1e-12);  // the mean height stays that of the removal
    EXPECT_EQ(a.TGLKvar, "100 - 0 - 0 - 0 - 0");
    EXPECT_EQ(a.successful, c.successful);
    EXPECT_EQ(a.resultMessage, c.message);
  }
}

// Areas that get no prognosis say why, in the installation's language, and
// keep no stand; areas emptied by merging and clusters without a prognosis
// are left as they were.
TEST(PrognosisRun, AreasWithoutAPrognosisSayWhy) {
  struct Case {
    const char* name;
    int language;
    const char* form;
    bool thinning;
    int stems;
    const char* message;
  };
  const Case cases[] = {
      {"final felling", langSwedish, "Slutavverkning", false, 300, "Ingen prognos p.g.a. avverkn.typ Slutavverkning"},
      {"final felling", langEnglish, "Slutavverkning", false, 300, "No prognosis due to logging form Final felling"},
      {"unknown form", langEnglish, "Gallring X", false, 300, "No prognosis due to logging form "},
      {"99 stems", langSwedish, "Förstagallring", true, 99, "För litet underlag för prognos."},
      {"99 stems", langEnglish, "Förstagallring", true, 99, "Basis for prognosis too small."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.language));
    testing::LanguageScope scope(c.language);
    PrognosisObject t;
    t.loggingForm(c.form, c.thinning, 1);
    auto& a = t.area(1, 18);
    PrognosisObject::removed(a, c.stems, 150);
    t.run();
    EXPECT_EQ(t.clusters[0].subClusters[0].resultMessage, c.message);
    const auto& r = t.clusters[0].subClusters[0];
    EXPECT_EQ(r.gModell, "/2011");
    EXPECT_EQ(r.uttProcArr, std::vector<double>(31, 0.0));
    EXPECT_FALSE(r.successful);
    EXPECT_TRUE(r.trslKvarArr.empty());
    EXPECT_TRUE(r.trslForeArr.empty());
    EXPECT_EQ(r.malGy, 0);
  }

  PrognosisObject t;
  t.loggingForm("Förstagallring", true, 1);
  PrognosisObject::removed(t.area(0, 18), 300, 150);  // merged away
  PrognosisObject::removed(t.area(1, 18), 300, 150);
  t.clusters.back().kvarPrognos = false;  // a cluster without a prognosis
  t.run();
  for (const auto& c : t.clusters) {
    const auto& a = c.subClusters[0];
    EXPECT_EQ(a.resultMessage, "");
    EXPECT_TRUE(a.uttProcArr.empty());
    EXPECT_EQ(a.gModell, "");
  }
}

}  // namespace
}  // namespace quorvik
