// The thinning-template verdict: schedule by logging form, species part by
// dominant species and site index, height interval, colour band and grade
// class; and the template chart for one and for two shown areas.
#include <gtest/gtest.h>

#include <string>

#include "analysis/prognosis/templateverdict.h"
#include "settings/settingsdocument.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

using TypeDefs::TSubCluster;
using verdict::TemplateVerdict;

constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// A pine area of 1 ha at dominant height H whose remaining stand has
// `remaining` m2 (and 10 x that many stems), with thinning grade `grade`.
TSubCluster pineArea(double H, double remaining, double grade = 0.3) {
  TSubCluster a;
  a.area = 1;
  a.OH = H;
  a.domTrsl = 'T';
  a.SI = 24;
  a.successful = true;
  a.gStyrka = grade;
  a.trslKvarArr[0][1] = remaining;
  a.trslKvarArr[0][0] = 10 * remaining;
  return a;
}

TEST(TemplateVerdict, DefaultPineTemplateBands) {
  const TypeDefs::TInst& inst = defaultInst();
  // At 18 m the template runs from 0.7955 H + 2.10431 = 16.42331 to 0.7955 H + 7.10431 = 21.42331.
  struct Case {
    double remaining;
    int colour;
  };
  for (const Case c : {Case{15.0, rgb(255, 128, 128)}, Case{16.4, rgb(255, 128, 128)}, Case{16.5, rgb(200, 255, 200)},
                       Case{21.4, rgb(200, 255, 200)}, Case{21.5, rgb(255, 128, 128)}, Case{0.0, verdict::white}}) {
    TSubCluster a = pineArea(18, c.remaining);
    TemplateVerdict(a, inst, "Förstagallring", std::nullopt);
    EXPECT_EQ(a.serGmallColour, c.colour) << c.remaining;
    EXPECT_EQ(a.instIndexArr, (std::array<int, 5>{0, 0, 0, -1, 2}));
    EXPECT_EQ(a.instIndexPath, "Quillanes statistik, T");
  }
  EXPECT_DOUBLE_EQ(verdict::curveValue({0, 0, 0, 0, 0}, 18), 0);
  EXPECT_NEAR(verdict::curveValue({0, 2, 1, 3, 0.5}, 16), 2 * 4 + 1 + 3 * std::log(16.0), 1e-12);
}

// A template with two schedules, site-index parts and three height intervals.
TypeDefs::TInst customInst(bool basalArea = true) {
  TypeDefs::TInst inst;
  inst.gMallID = "Mall";
  inst.gMallGy = basalArea;
  TypeDefs::TOHIntervall low, mid, high;
  low.minOH = 5;
  mid.minOH = 12;
  high.minOH = 20;
  for (auto* iv : {&low, &mid, &high}) {
    iv->funkFargArr = {{rgb(1, 0, 0), 0, 10, 0, 0}, {rgb(2, 0, 0), 0, 500, 0, 0}};
    iv->gStyrkaFargArr = {{10, rgb(0, 0, 1)}, {20, rgb(0, 0, 2)}, {30, rgb(0, 0, 3)}};
  }
  TypeDefs::TTrslGMall any, pine24;
  any.OHIntervallArr = {low, mid, high};
  pine24.domTrsl = "T";
  pine24.H100 = 24;
  pine24.OHIntervallArr = {low};
  TypeDefs::TGMall finalFelling, thinning;
  finalFelling.loggingFormIDArr = {"Slutavverkning"};
  finalFelling.trslGMallArr = {any};
  thinning.loggingFormIDArr = {"Förstagallring", "Övrig gallring"};
  thinning.trslGMallArr = {any, pine24};
  inst.gMallArr = {finalFelling, thinning};
  return inst;
}

TEST(TemplateVerdict, ScheduleSpeciesPartAndHeightInterval) {
  const TypeDefs::TInst inst = customInst();
  struct Case {
    const char* name;
    std::string form;
    int SI;
    double H;
    std::array<int, 5> index;
    const char* path;
  };
  const Case cases[] = {
      {"part with site index 24 used at 24", "Övrig gallring", 24, 8, {1, 1, 0, -1, 2}, "Mall, övrig gallring, T24"},
      {"and skipped at 23", "Övrig gallring", 23, 15, {1, 0, 1, -1, 2}, "Mall, övrig gallring"},
      {"first schedule by its form", "Slutavverkning", 24, 20, {0, 0, 2, -1, 2}, "Mall, slutavverkning"},
      {"no schedule for the form", "Dimensionsavverkning", 24, 15, {-1, -1, -1, -1, -1}, "Mall"},
      {"below the first interval", "Slutavverkning", 24, 4, {0, 0, -1, -1, -1}, "Mall, slutavverkning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSubCluster a = pineArea(c.H, 20);
    a.SI = static_cast<std::uint8_t>(c.SI);
    TemplateVerdict(a, inst, c.form, std::nullopt);
    EXPECT_EQ(a.instIndexArr, c.index);
    EXPECT_EQ(a.instIndexPath, c.path);
    EXPECT_EQ(a.serGmallColour, c.index[2] >= 0 ? rgb(1, 0, 0) : verdict::white);
  }
}

TEST(TemplateVerdict, GradeClassFromGradeOrOwnBasalArea) {
  const TypeDefs::TInst inst = customInst();
  struct Case {
    double grade;
    std::optional<int> own;
    double removed;
    int gradeClass;
  };
  const Case cases[] = {
      {0.3, std::nullopt, 0, 2},  // 30 %
      {0.29, std::nullopt, 0, 1},
      {0.05, std::nullopt, 0, -1},  // below the first class
      {0.05, 30, 8, 1},             // 8 m2 of own 30 m2/ha: 27 %
      {0.05, 40, 16, 2},            // 40 %
  };
  for (const Case& c : cases) {
    TSubCluster a = pineArea(15, 20, c.grade);
    a.trslDbhUttArr[0][31][1] = c.removed;
    TemplateVerdict(a, inst, "Slutavverkning", c.own);
    EXPECT_EQ(a.instIndexArr[4], c.gradeClass) << c.grade << " " << c.removed;
    const auto colour = verdict::gradeColour(a, inst);
    EXPECT_EQ(colour.has_value(), c.gradeClass >= 0);
  }
  // A failed prognosis has no grade colour, whatever the indices say.
  TSubCluster failed = pineArea(15, 20);
  TemplateVerdict(failed, inst, "Slutavverkning", std::nullopt);
  failed.successful = false;
  EXPECT_FALSE(verdict::gradeColour(failed, inst));
}

// The judgement in words follows the band the verdict colours: below the
// template's lower curve too hard, up to its upper curve right, above it too
// light; the species part and the height interval found as the verdict finds them.
TEST(TemplateJudgement, FollowsTheVerdictsBand) {
  using verdict::TemplateJudgement;
  const TypeDefs::TInst& inst = defaultInst();
  struct Case {
    char species;
    double H, remaining;
    TemplateJudgement judgement;
  };
  // Pine at 18 m: 16.42331 to 21.42331; spruce at 18 m: 18.14604 to 23.14604;
  // broadleaf at 18 m: 14.92331 to 19.92331.
  for (const Case c : {Case{'T', 18, 15.0, TemplateJudgement::TooHard}, Case{'T', 18, 16.4, TemplateJudgement::TooHard},
                       Case{'T', 18, 16.5, TemplateJudgement::Right}, Case{'T', 18, 21.4, TemplateJudgement::Right},
                       Case{'T', 18, 21.5, TemplateJudgement::TooLight}, Case{'G', 18, 17.0, TemplateJudgement::TooHard},
                       Case{'G', 18, 23.1, TemplateJudgement::Right}, Case{'G', 18, 23.2, TemplateJudgement::TooLight},
                       Case{'B', 18, 15.0, TemplateJudgement::Right}, Case{'B', 18, 20.0, TemplateJudgement::TooLight}}) {
    SCOPED_TRACE(std::string(1, c.species) + " " + std::to_string(c.remaining));
    TSubCluster a = pineArea(c.H, c.remaining);
    a.domTrsl = c.species;
    EXPECT_EQ(verdict::judgeArea(a, inst, "Förstagallring"), c.judgement);
    EXPECT_EQ(verdict::judge(verdict::templateCurves(inst, "", c.species, 24, c.H), c.remaining), c.judgement);
    // The same area's colour: red outside the band, green inside.
    TemplateVerdict(a, inst, "Förstagallring", std::nullopt);
    EXPECT_EQ(a.serGmallColour, c.judgement == TemplateJudgement::Right ? rgb(200, 255, 200) : rgb(255, 128, 128));
  }
  // No judgement without a successful prognosis, without a schedule for the
  // logging form, or with fewer than two curves.
  TSubCluster failed = pineArea(18, 18);
  failed.successful = false;
  EXPECT_EQ(verdict::judgeArea(failed, inst, "Förstagallring"), TemplateJudgement::None);
  const TypeDefs::TInst custom = customInst();
  EXPECT_TRUE(verdict::templateCurves(custom, "Gallring", 'T', 24, 18).empty());
  EXPECT_EQ(verdict::templateCurves(custom, "Förstagallring", 'T', 24, 18).size(), 2u);
  EXPECT_EQ(verdict::judge({10.0}, 12), TemplateJudgement::None);
  EXPECT_STREQ(verdict::judgementText(TemplateJudgement::TooHard), "too hard");
  EXPECT_STREQ(verdict::judgementText(TemplateJudgement::None), "");
}

TEST(TemplateVerdict, StemTemplatesCompareStemsPerHectare) {
  const TypeDefs::TInst inst = customInst(false);
  TSubCluster a = pineArea(15, 45);  // 450 stems/ha, below the curve at 500
  TemplateVerdict(a, inst, "Slutavverkning", std::nullopt);
  EXPECT_EQ(a.serGmallColour, rgb(1, 0, 0));
  a.trslKvarArr[0][0] = 501;
  TemplateVerdict(a, inst, "Slutavverkning", std::nullopt);
  EXPECT_EQ(a.serGmallColour, rgb(2, 0, 0));
}

TEST(TemplateVerdict, LowerCaseOfSwedishLetters) {
  EXPECT_EQ(verdict::lowerCase("Övrig GALLRING Åä"), "övrig gallring åä");
  EXPECT_EQ(verdict::colourOf(rgb(200, 255, 100)), (RGB{200, 255, 100}));
}

// Two successful pine areas in one cluster of a workspace.
struct ChartObject {
  testing::WorkspaceFixture fixture;
  std::unique_ptr<TChildForm> w;
  ChartObject() {
    w = fixture.workspace();
    TypeDefs::TCluster c;
    c.uttBeskr = c.kvarPrognos = true;
    c.subClusters = {pineArea(18, 18), pineArea(16, 17)};
    for (auto& a : c.subClusters) {
      a.gModell = "/2011";
      a.trslDbhUttArr[0][31][1] = 6;
      a.trslForeArr[0][0] = 900;
    }
    w->clusters = {c, TypeDefs::TCluster{}};
    w->uttBeskrivningar = w->kvarPrognoser = true;
    w->TemplateVerdict(0, 0);
    w->TemplateVerdict(0, 1);
  }
  std::vector<const TSeries*> chartSeries() const {
    std::vector<const TSeries*> v;
    for (const TSeries* s : w->series.inOrder())
      if (s->view == "ChartGmall" && s->active) v.push_back(s);
    return v;
  }
};

TEST(DrawTemplateChart, OneAreaShowsBandsPointsAndArrow) {
  ChartObject o;
  TTemplateChartState state;
  o.w->DrawTemplateChart(0, 0, state);
  const TTemplateChart& chart = o.w->ChartGmall;
  EXPECT_TRUE(chart.visible);
  EXPECT_EQ(chart.title, "Quillanes statistik, T, 2011\r");
  EXPECT_EQ(chart.titleColour, (RGB{255, 255, 0}));
  EXPECT_EQ(chart.leftAxisTitle, "Grundyta (m2/ha)");
  EXPECT_EQ(chart.leftAxisMaximum, 40);
  EXPECT_EQ(chart.bottomAxisMinimum, 17);
  EXPECT_EQ(chart.bottomAxisMaximum, 19);
  EXPECT_FALSE(state.first);

  const auto series = o.chartSeries();
  ASSERT_EQ(series.size(), 5u);  // three bands, the points, the arrows
  // The zero curve adds nothing; the lower line goes to the last band series
  // in the colour below it, the upper line to the one before it.
  EXPECT_TRUE(series[0]->items.empty());
  ASSERT_EQ(series[1]->items.size(), 21u);
  ASSERT_EQ(series[2]->items.size(), 21u);
  EXPECT_EQ(series[2]->items[0].colour, (RGB{255, 128, 128}));
  EXPECT_EQ(series[1]->items[0].colour, (RGB{200, 255, 200}));
  EXPECT_NEAR(series[2]->items[10].y, 0.7955 * 18 + 2.10431, 1e-9);
  EXPECT_NEAR(series[1]->items[20].x, 19, 1e-9);
  // Points: remaining in its grade class colour (30 %: green), before in silver.
  ASSERT_EQ(series[3]->items.size(), 2u);
  EXPECT_DOUBLE_EQ(series[3]->items[0].y, 18);
  EXPECT_EQ(series[3]->items[0].colour, (RGB{0, 255, 0}));
  EXPECT_EQ(o.w->LblPrognosBeskr2Colour, (RGB{0, 255, 0}));
  EXPECT_DOUBLE_EQ(series[3]->items[1].y, 24);
  EXPECT_EQ(series[3]->items[1].colour, (RGB{192, 192, 192}));
  ASSERT_EQ(series[4]->kind, SeriesKind::Arrow);
  ASSERT_EQ(series[4]->items.size(), 1u);
  EXPECT_EQ(series[4]->items[0].label, "0");
}

TEST(DrawTemplateChart, SecondAreaKeepsOnlyTheArrows) {
  ChartObject o;
  TTemplateChartState state;
  o.w->DrawTemplateChart(0, 0, state);
  o.w->DrawTemplateChart(0, 1, state);
  const auto series = o.chartSeries();
  ASSERT_EQ(series.size(), 1u);
  ASSERT_EQ(series[0]->items.size(), 2u);
  EXPECT_EQ(series[0]->items[1].label, "0.0001");
  EXPECT_EQ(series[0]->items[1].colour, calcAreaColour(1));
  EXPECT_EQ(o.w->LblPrognosBeskr2Colour, (RGB{255, 255, 255}));
  // The height axis covers both areas.
  EXPECT_EQ(o.w->ChartGmall.bottomAxisMinimum, 15);
  EXPECT_EQ(o.w->ChartGmall.bottomAxisMaximum, 19);
  // A new refresh starts over.
  TTemplateChartState again;
  o.w->DrawTemplateChart(0, 1, again);
  EXPECT_EQ(o.chartSeries().size(), 5u);
}

TEST(DrawTemplateChart, OutsideEveryTemplate) {
  testing::LanguageScope scope(langEnglish);
  ChartObject o;
  o.w->clusters[0].subClusters[0].instIndexArr = {-1, -1, -1, -1, -1};
  TTemplateChartState state;
  o.w->DrawTemplateChart(0, 0, state);
  EXPECT_EQ(o.w->ChartGmall.title, "Outside thinning schedule");
  EXPECT_EQ(o.w->ChartGmall.titleFontSize, 12);
  EXPECT_EQ(o.w->ChartGmall.titleColour, (RGB{255, 0, 0}));
  EXPECT_TRUE(o.chartSeries().empty());
}

}  // namespace
}  // namespace quorvik
