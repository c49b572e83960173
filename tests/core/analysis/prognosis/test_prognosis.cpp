// The prognosis of the remaining stand: the target and grade model, the
// quotient model, the fitted removal shares, the stand before and after with
// its strip-road correction, and the run over a workspace's calculation areas.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/prognosis/prognosis.h"
#include "settings/settingsdocument.h"
#include "core/workspace_fixture.h"
#include "prognosis_fixture.h"

namespace quorvik {
namespace {

using TypeDefs::TSubCluster;
using namespace prognosis;
constexpr std::size_t all = testing::allClasses;

// A calculation area with its removal built stem class by stem class.
struct Area {
  TSubCluster a;
  Area(double ha, double H) {
    a.area = ha;
    a.OH = H;
    a.gModell = "/2011";
    a.minUttProc = noFloor;
    a.gyIntervall = targetTolerance;
  }
  // n stems of `dbh` mm and `height` m of species class `species`, `vol` m3 each.
  Area& stems(int n, int dbh, std::size_t species = 1, double height = 15, double vol = 0.1) {
    testing::addRemoval(a, n, dbh, species, height, vol);
    return *this;
  }
  // Only the totals the grade model reads: removed basal area and volume by species.
  Area& totals(double basalArea, double pine, double spruce, double birch) {
    auto& U = a.trslDbhUttArr;
    U[0][all][1] = basalArea;
    U[1][all][2] = pine;
    U[2][all][2] = spruce;
    U[3][all][2] = birch;
    U[0][all][2] = pine + spruce + birch;
    return *this;
  }
  // A thinning from below: many thin stems, fewer thick ones.
  Area& thinningFromBelow(std::size_t species = 1) {
    const int counts[] = {40, 60, 70, 55, 35, 20, 8, 3};
    for (int i = 0; i < 8; ++i) stems(counts[i], 90 + 20 * i, species, 10 + i, 0.03 + 0.03 * i);
    return *this;
  }
};

TEST(ThinningGradeModel, TargetLinesAndGradeBounds) {
  struct Case {
    const char* name;
    double pine, spruce, birch, H, removedPerHa, malGy, gStyrka;
  };
  const Case cases[] = {
      {"pine line at 18 m", 80, 20, 0, 18, 5, 18.92331, 5 / 23.92331},
      {"low pine stand uses the spruce line", 80, 20, 0, 16, 5, 18.45604, 5 / 23.45604},
      {"pine at 17 m is back on the pine line", 80, 20, 0, 17, 5, 18.12781, 5 / 23.12781},
      {"equal pine and spruce keep the pine line", 50, 50, 0, 16, 5, 17.33231, 5 / 22.33231},
      {"spruce line", 20, 80, 0, 20, 5, 22.83604, 5 / 27.83604},
      {"broadleaf 60 %: lowered target, grade at most 0.65", 40, 0, 60, 15, 40, 15.03681, 0.65},
      {"other stands: grade at most 0.5", 80, 20, 0, 18, 40, 18.92331, 0.5},
      {"grade at least 0.1", 80, 20, 0, 18, 1, 18.92331, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Area t(2, c.H);
    t.totals(2 * c.removedPerHa, c.pine, c.spruce, c.birch);
    ThinningGradeModel(t.a, {}, true);
    EXPECT_NEAR(t.a.malGy, c.malGy, 1e-9);
    EXPECT_NEAR(t.a.gStyrka, c.gStyrka, 1e-9);
    EXPECT_EQ(t.a.gyIntervall, 2.5);
    EXPECT_EQ(t.a.gModell, "/2011");
  }
  // The worked figure: 5 / 23.92331 is about 0.209.
  Area t(1, 18);
  t.totals(5, 1, 0, 0);
  ThinningGradeModel(t.a, {}, false);
  EXPECT_NEAR(t.a.gStyrka, 0.209, 5e-4);
}

TEST(ThinningGradeModel, StripRoadDensityMovesTheTargetAndIsComputedOnDemand) {
  struct Case {
    const char* name;
    bool onlyDomHeight;
    int tathetSt;
    double removedPerHa, malGy, gStyrka;
    const char* model;
  };
  const Case cases[] = {
      // v = ln 3 x 14.025 + 10.757, w = -0.4431 x 18 + 6.5, d = v - w - 5: (18.92331 + 2d) / 3.
      {"dense stand", false, 210, 5, 21.4016615657, 5 / (5 + 21.4016615657), "/2021"},
      {"dominant-height model only: the target stays", true, 210, 5, 18.92331, 5 / 23.92331, "/OH 2021"},
      // The branch applied without its condition: no upper bound of the grade.
      {"too sparse for the density model", false, 100, 40, 18.92331, 40 / 58.92331, "/2011"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Area t(1, 18);
    t.totals(c.removedPerHa, 1, 0, 0);
    t.a.gyKranArr[1] = 0.4 * c.removedPerHa;
    int runs = 0;
    TPrognosisContext ctx;
    ctx.kranvinkel = true;
    ctx.onlyDomHeightModel = c.onlyDomHeight;
    ctx.ensureDensity = [&] {
      ++runs;
      t.a.kv30 = 3;
      t.a.tathetSt = c.tathetSt;
    };
    ThinningGradeModel(t.a, ctx, true);
    EXPECT_EQ(runs, 1);
    EXPECT_NEAR(t.a.malGy, c.malGy, 1e-9);
    EXPECT_NEAR(t.a.gStyrka, c.gStyrka, 1e-9);
    EXPECT_EQ(t.a.gModell, c.model);
    // A density already computed is not computed again.
    ThinningGradeModel(t.a, ctx, true);
    EXPECT_EQ(runs, 1);
  }
  // Without boom angles, on small areas and in tall stands the density is never asked for.
  for (auto [kranvinkel, ha, H] : {std::tuple{false, 1.0, 18.0}, {true, 0.7, 18.0}, {true, 1.0, 24.0}}) {
    Area t(ha, H);
    t.totals(5 * ha, 1, 0, 0);
    TPrognosisContext ctx;
    ctx.kranvinkel = kranvinkel;
    ctx.ensureDensity = [] { ADD_FAILURE() << "density computed"; };
    ThinningGradeModel(t.a, ctx, true);
  }
}

TEST(ThinningGradeModel, LaserDataAdjustsTheTargetAndFlagsOutdatedHeights) {
  for (auto [laserHgv, outdated] : {std::pair{20.0, false}, {30.0, true}}) {
    Area t(1, 18);
    t.totals(5, 1, 0, 0);
    t.a.trslDbhUttArr[0][all][3] = 5 * 15;  // the removal's mean height is 15 m
    t.a.laserHgv = laserHgv;
    t.a.laserGyHa = 22;
    bool flag = false;
    TPrognosisContext ctx;
    ctx.useLaser = true;
    ctx.laserOutdated = &flag;
    ThinningGradeModel(t.a, ctx, true);
    const double o = 16 / laserHgv;
    EXPECT_NEAR(t.a.justGyHa, (o * 22 + 18.92331 - 5) / 2, 1e-9);
    EXPECT_NEAR(t.a.gStyrka, 5 / (5 + t.a.justGyHa), 1e-9);
    EXPECT_EQ(flag, outdated);
  }
  // An area without laser cells keeps the ordinary target.
  Area t(1, 18);
  t.totals(5, 1, 0, 0);
  TPrognosisContext ctx;
  ctx.useLaser = true;
  ThinningGradeModel(t.a, ctx, true);
  EXPECT_NEAR(t.a.gStyrka, 5 / 23.92331, 1e-9);
}

TEST(ThinningQuotientModel, AcceptsModelQuotientsFrom07To11) {
  struct Case {
    const char* name;
    double windowShare, volumeShare, kv30, gKvot;
    double expected;
    const char* model;
  };
  const Case cases[] = {
      {"no usable density: volume share in the window", 0.5, 0.5, 1.0, 0.77, 0.79, "/2014"},
      {"little cut in the window", 0.2, 0.5, 3.0, 0.77, 0.79, "/2014"},
      {"1.1 is used", 0.5, 1.0, 1.0, 1.5, (1.8 + 1.5) / 3, "/2014"},
      {"1.12 is not", 0.5, 1.0, 1.0, 1.56, 1.56, "/2011"},
      {"mostly strip road: no change", 0.9, 0.5, 1.0, 0.77, 0.77, "/2011"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Area t(1, 18);
    t.totals(10, 10, 0, 0);
    t.a.gyKranArr[1] = 10 * c.windowShare;
    t.a.volKran = 10 * c.volumeShare;
    t.a.kv30 = c.kv30;
    t.a.gKvot = c.gKvot;
    ThinningQuotientModel(t.a, {});
    EXPECT_NEAR(t.a.gKvot, c.expected, 1e-12);
    EXPECT_EQ(t.a.gModell, c.model);
  }
  // Nothing removed: nothing to model, and no density is computed for it.
  Area t(1, 18);
  t.a.gKvot = 0.8;
  TPrognosisContext ctx;
  ctx.ensureDensity = [] { ADD_FAILURE() << "density computed"; };
  ThinningQuotientModel(t.a, ctx);
  EXPECT_EQ(t.a.gKvot, 0.8);
}

TEST(ThinningQuotientModel, DenseStandsUseTheDiametersBetweenTheRoads) {
  Area t(1, 18);
  t.thinningFromBelow();
  const double Gu = t.a.trslDbhUttArr[0][all][1];
  t.a.gyKranArr = {0.2 * Gu, 0.4 * Gu, 0.5 * Gu, 0};
  t.a.dgvForeMs = 0.2 * Gu * 180;  // strip-road trees of 180 mm
  t.a.dgvUttMs = 0.5 * Gu * 120;   // trees between the roads of 120 mm
  t.a.kv30 = 3;
  t.a.tathetSt = 210;
  t.a.gKvot = 0.777;
  TPrognosisContext ctx;
  ctx.kranvinkel = true;
  ctx.onlyDomHeightModel = true;  // the provisional prognosis' quotient, rounded to 0.01
  Area provisional = t;
  ThinningGradeModel(provisional.a, ctx, false);
  StandBeforeAndAfter(provisional.a, ctx);
  ThinningQuotientModel(t.a, ctx);
  EXPECT_DOUBLE_EQ(t.a.gKvot, std::round(provisional.a.gKvot * 100) / 100);
  EXPECT_EQ(t.a.gModell, "/2014");
  EXPECT_NEAR(t.a.dgvUttMs, 120, 1e-9);  // now the mean diameters
  EXPECT_FALSE(t.a.trslForeArr.empty());  // the provisional prognosis ran

  // With the diameters: removal mean over the stand's mean between the roads.
  Area u(1, 18);
  u.thinningFromBelow();
  u.a.gyKranArr = t.a.gyKranArr;
  u.a.dgvForeMs = 0.2 * Gu * 180;
  u.a.dgvUttMs = 0.5 * Gu * 120;
  u.a.kv30 = 3;
  u.a.tathetSt = 210;
  u.a.gKvot = 0.8;
  ctx.onlyDomHeightModel = false;
  ThinningQuotientModel(u.a, ctx);
  EXPECT_GE(u.a.dgvForeMs, 180 / 1.03 - 1e-9);
  EXPECT_LE(u.a.dgvForeMs, 180 / 0.8 + 1e-9);
  EXPECT_EQ(u.a.gKvot, std::round(u.a.gKvot * 100) / 100);
}

TEST(StandBeforeAndAfter, QuotientOneGivesEveryClassTheGrade) {
  Area t(1, 18);
  t.stems(100, 130).stems(50, 170);
  t.a.gKvot = 1;
  t.a.gStyrka = 0.3;
  t.a.malGy = 7;
  StandBeforeAndAfter(t.a, {});
  const auto& p = t.a.uttProcArr;
  ASSERT_EQ(p.size(), 31u);
  for (std::size_t k = 0; k < 31; ++k) EXPECT_EQ(p[k], (k == 6 || k == 8) ? 0.3 : 0.0) << k;
  const double Gu = t.a.trslDbhUttArr[0][all][1];
  EXPECT_NEAR(t.a.trslForeArr[0][1], Gu / 0.3, 1e-12);
  EXPECT_NEAR(t.a.trslKvarArr[0][1], Gu * 0.7 / 0.3, 1e-12);
  EXPECT_EQ(t.a.trslForeArr[0][0], 333 + 167);  // Round(100 / 0.3) + Round(50 / 0.3)
  EXPECT_EQ(t.a.trslKvarArr[0][0], 233 + 117);
  EXPECT_NEAR(t.a.trslKvarArr[0][3], 15, 1e-12);  // weighted means, not sums
  EXPECT_NEAR(t.a.gStyrka, 0.3, 1e-12);
  EXPECT_EQ(t.a.gKvot, 1);
  EXPECT_EQ(t.a.TGLKvar, "100 - 0 - 0 - 0 - 0");
}

TEST(StandBeforeAndAfter, SuccessWithinTheTargetToleranceAndItsMessages) {
  struct Case {
    double removed;  // m2 on 1 ha; the grade 0.3 leaves 7/3 of it
    bool successful;
  };
  // 14.0 against 16.5 is a difference of 2.5: met; 13.9 is not.
  for (const Case c : {Case{6.0, true}, Case{5.957142857, false}}) {
    for (int language : {langSwedish, langEnglish, langNorwegian}) {
      testing::LanguageScope scope(language);
      Area t(1, 18);
      t.totals(c.removed, 1, 0, 0);
      t.a.trslDbhUttArr[0][7][1] = c.removed;
      t.a.trslDbhUttArr[0][7][4] = c.removed * 150;
      t.a.trslDbhUttArr[0][all][4] = c.removed * 150;
      t.a.gKvot = 1;
      t.a.gStyrka = 0.3;
      t.a.malGy = 16.5;
      StandBeforeAndAfter(t.a, {});
      EXPECT_EQ(t.a.successful, c.successful);
      const char* expected = c.successful ? (language == langEnglish ? "Thinning grade: 30%\r\nThinning quota: 1"
                                             : language == langNorwegian ? "Tynningsstyrka: 30%\r\nTynningskvot: 1"
                                                                          : "Gallringsstyrka: 30%\r\nGallringskvot: 1")
                                          : (language == langEnglish ? "Prognosis of remaining forest failed!"
                                                                     : "Prognos för kvarvarande skog misslyckades.");
      EXPECT_EQ(t.a.resultMessage, expected);
    }
  }
}

TEST(StandBeforeAndAfter, SharesOfZeroGiveNoStandInsteadOfNotANumber) {
  Area t(1, 18);
  t.stems(100, 130);
  t.a.gKvot = 1;
  t.a.gStyrka = 0;
  t.a.malGy = 16.5;
  StandBeforeAndAfter(t.a, {});
  for (std::size_t s = 0; s < 6; ++s)
    for (std::size_t v = 0; v < 6; ++v) {
      EXPECT_EQ(t.a.trslForeArr[s][v], 0);
      EXPECT_EQ(t.a.trslKvarArr[s][v], 0);
    }
  EXPECT_EQ(t.a.gStyrka, 0);
  EXPECT_EQ(t.a.gKvot, 0);
  EXPECT_FALSE(t.a.successful);
  EXPECT_EQ(t.a.TGLKvar, "");
}

TEST(FitRemovalShares, MeetsGradeAndQuotientOfAThinningFromBelow) {
  struct Case {
    double gKvot, gStyrka;
  };
  for (const Case c : {Case{0.8, 0.25}, Case{0.9, 0.35}, Case{0.85, 0.3}}) {
    SCOPED_TRACE(c.gKvot);
    Area t(1, 18);
    t.thinningFromBelow();
    t.a.gKvot = c.gKvot;
    t.a.gStyrka = c.gStyrka;
    t.a.malGy = 20;
    StandBeforeAndAfter(t.a, {});
    const auto& p = t.a.uttProcArr;
    // The shares of the removed classes lie between the floor and the cap,
    // thin classes thinned harder than thick ones.
    for (std::size_t k = 4; k <= 11; ++k) {
      EXPECT_GE(p[k], t.a.minUttProc - 1e-12) << k;
      EXPECT_LE(p[k], 0.95 + 1e-12) << k;
    }
    if (c.gKvot < 1) {
      EXPECT_GT(p[4], p[11]);
    }
    EXPECT_NEAR(t.a.gKvot, c.gKvot, 0.03);
    EXPECT_NEAR(t.a.gStyrka, c.gStyrka, 0.01);
  }
}

TEST(FitRemovalShares, UnreachableQuotientsEndWithTheBestSharesFound) {
  // Quotients no shares can give push the pivot to the ends of the classes.
  for (double gKvot : {0.2, 3.0}) {
    SCOPED_TRACE(gKvot);
    Area t(1, 18);
    t.thinningFromBelow();
    t.a.gKvot = gKvot;
    t.a.gStyrka = 0.3;
    t.a.minUttProc = 0.05;
    FitRemovalShares(t.a);
    ASSERT_EQ(t.a.uttProcArr.size(), 31u);
    for (double v : t.a.uttProcArr) {
      EXPECT_GT(v, 0);
      EXPECT_LE(v, 0.95 + 1e-12);
    }
    const TGradeQuotient r = RemovalGradeAndQuotient(t.a, t.a.uttProcArr);
    EXPECT_TRUE(std::isfinite(r.quotient));
    EXPECT_LT(std::fabs(r.quotient - gKvot), std::fabs(1 - gKvot));
  }
}

TEST(RemovalGradeAndQuotient, EqualSharesGiveTheShareAndQuotientOne) {
  Area t(1, 18);
  t.thinningFromBelow();
  std::vector<double> p(31, 0.4);
  const TGradeQuotient r = RemovalGradeAndQuotient(t.a, p);
  EXPECT_NEAR(r.grade, 0.4, 1e-12);
  EXPECT_NEAR(r.quotient, 1, 1e-12);
  // Classes 12 and 13 are the first pair under 1 % of the stems: Round((12 - 3) / 2 + 3) = 8.
  EXPECT_EQ(initialPivot(t.a), 8);
}

TEST(StripRoadCorrection, MovesTheSpeciesMixAndKeepsTheTotals) {
  // Pine and spruce removed alike, but the strip-road window shows a stand
  // of 75 % pine: the remaining stand takes the window's mix.
  Area t(1, 18);
  t.stems(100, 130, 1).stems(100, 130, 2);
  const double Gu = t.a.trslDbhUttArr[0][all][1];
  t.a.gyKranArr[1] = 0.5 * Gu;
  t.a.gyKranTrslArr[1] = {0.5 * Gu, 0.375 * Gu, 0.125 * Gu, 0, 0, 0};
  t.a.gyKranTrslArr[3] = {0.5 * Gu, 0.125 * Gu, 0.375 * Gu, 0, 0, 0};
  t.a.tathetSt = 200;
  t.a.gKvot = 1;
  t.a.gStyrka = 0.25;
  t.a.malGy = 16;
  TPrognosisContext ctx;
  ctx.kranvinkel = true;

  Area plain = t;
  StandBeforeAndAfter(plain.a, {});
  StandBeforeAndAfter(t.a, ctx);
  const auto& after = t.a.trslKvarArr;
  const auto& before = t.a.trslForeArr;
  // e = a - R1 - R3 with a = R1 / R1[0] x before: pine 3 Gu - 0.5 Gu, spruce Gu - 0.5 Gu.
  const double ePine = 2.5 * Gu, eSpruce = 0.5 * Gu;
  EXPECT_NEAR(after[1][1] / after[0][1], ePine / (ePine + eSpruce), 1e-12);
  EXPECT_NEAR(t.a.korrTrsl[1][1], (ePine / 3 / Gu) / 0.5, 1e-12);
  // Stems and volumes keep their totals; the removal stays what it was.
  EXPECT_NEAR(after[0][0], plain.a.trslKvarArr[0][0], 1e-9);
  EXPECT_NEAR(after[0][2], plain.a.trslKvarArr[0][2], 1e-9);
  for (std::size_t s = 0; s < 3; ++s)
    for (std::size_t v : {0, 1, 2, 5})
      EXPECT_NEAR(before[s][v] - after[s][v], plain.a.trslForeArr[s][v] - plain.a.trslKvarArr[s][v], 1e-9);
  EXPECT_EQ(t.a.TGLKvar, "83 - 17 - 0 - 0 - 0");

  // Without an estimate of the remaining stand the tables stay uncorrected.
  Area none = plain;
  none.a.gyKranTrslArr[3] = {5 * Gu, 2.5 * Gu, 2.5 * Gu, 0, 0, 0};
  none.a.gKvot = 1;
  none.a.gStyrka = 0.25;
  StandBeforeAndAfter(none.a, ctx);
  EXPECT_NEAR(none.a.trslKvarArr[1][1], plain.a.trslKvarArr[1][1], 1e-12);
}

TEST(LoggingFormName, SwedishIdTranslatedForEnglishAndFinnish) {
  {
    testing::LanguageScope scope(langEnglish);
    EXPECT_EQ(loggingFormName("Slutavverkning"), "Final felling");
    EXPECT_EQ(loggingFormName("Senare gallring"), "Late thinning");
    EXPECT_EQ(loggingFormName("Övrig avverkning"), "");
  }
  {
    testing::LanguageScope scope(langFinnish);
    EXPECT_EQ(loggingFormName("Förstagallring"), "Ensimmäinen harvennus");
  }
  EXPECT_EQ(loggingFormName("Slutavverkning"), "Slutavverkning");
}

// ---- the run over a workspace ----

// A workspace over an 8 x 8 grid of 10 m squares (0.64 ha) of pine, all
// trees 18 m tall, `perSquare` stems of 150 mm in every square.
struct Thinned {
  testing::WorkspaceFixture fixture;
  TypeDefs::TInst inst;
  std::unique_ptr<TChildForm> w;

  Thinned(const std::string& form, bool thinning, int perSquare = 3, TChildControls controls = {}) {
    inst = defaultInst();
    testing::setLoggingForm(inst, form, thinning, 0.82);
    fixture.env.inst = &inst;
    w = fixture.workspace(std::move(controls));
    w->Kestrom = true;
    w->areaGrid.setSquareSize(10);
    w->areaGrid.assign(8, 8);
    w->areaGrid.setOrigin(500000, 6400000);
    w->xKey = w->yKey = -1;
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) {
        TypeDefs::TGridData& sq = w->areaGrid.at(i, j);
        sq.area = 1;
        sq.antal = perSquare;
        sq.numHeights = static_cast<std::uint8_t>(perSquare);
        for (int k = 0; k < perSquare; ++k) sq.heights[static_cast<std::size_t>(k)] = 1800;
        sq.trslVolArr[0] = sq.trslVolArr[1] = 0.15 * perSquare;
        for (int k = 0; k < perSquare; ++k) {
          TypeDefs::TStem s;
          s.trslFS = 1;
          s.dbh = 110 + 20 * ((i + j + k) % 5);
          s.tradhojd = 1800;
          s.m3sub = 0.15;
          s.m3sk = 0.18;
          s.stemCoord.RT90Y = w->areaGrid.originEasting() + i * 10 + 5;
          s.stemCoord.RT90X = w->areaGrid.originNorthing() + j * 10 + 5;
          w->stems.push_back(s);
        }
      }
  }
  // The first live calculation area of the object.
  const TypeDefs::TSubCluster& area() const {
    for (const auto& a : w->clusters[0].subClusters)
      if (a.area > 0) return a;
    return w->clusters[0].subClusters[0];
  }
};

TEST(PrognoseRemainingStand, FinalFellingGetsNoPrognosisAndSaysWhy) {
  for (auto [language, text] : {std::pair{langSwedish, "Ingen prognos p.g.a. avverkn.typ Slutavverkning"},
                                {langEnglish, "No prognosis due to logging form Final felling"}}) {
    testing::LanguageScope scope(language);
    Thinned t("Slutavverkning", false);
    t.w->ClusterPrognosis();
    ASSERT_TRUE(t.w->kvarPrognoser);
    EXPECT_EQ(t.area().resultMessage, text);
    EXPECT_FALSE(t.area().successful);
    EXPECT_TRUE(t.area().trslKvarArr.empty());
  }
}

TEST(PrognoseRemainingStand, TooFewStemsGetTheTooFewMessage) {
  Thinned t("Förstagallring", true, 1);  // 64 stems: a dominant height, but no prognosis
  t.inst.minOHStemCount = 50;
  t.w->ClusterPrognosis();
  ASSERT_TRUE(t.w->uttBeskrivningar);
  EXPECT_FALSE(t.w->kvarPrognoser);
  EXPECT_EQ(t.area().resultMessage, "För litet underlag för prognos.");
}

TEST(PrognoseRemainingStand, ThinningAreaGetsStandTablesVerdictAndLayers) {
  Thinned t("Förstagallring", true);
  t.w->ClusterPrognosis();
  const auto& a = t.area();
  ASSERT_GT(a.area, 0);
  EXPECT_DOUBLE_EQ(a.OH, 18);
  EXPECT_NEAR(a.malGy, 18.92331, 1e-9);
  EXPECT_EQ(a.gModell, "/2011");
  EXPECT_EQ(a.uttProcArr.size(), 31u);
  ASSERT_TRUE(a.successful) << a.resultMessage;
  EXPECT_NEAR(a.trslKvarArr[0][1] / a.area, a.malGy, 2.5);
  EXPECT_NEAR(a.trslForeArr[0][1] - a.trslKvarArr[0][1], a.trslDbhUttArr[0][31][1], 1e-9);
  EXPECT_EQ(a.resultMessage.rfind("Gallringsstyrka: ", 0), 0u);
  // The verdict: default schedule, pine part, the band inside the template.
  EXPECT_EQ(a.instIndexArr[0], 0);
  EXPECT_EQ(a.instIndexArr[2], 0);
  EXPECT_EQ(a.instIndexPath, "Quillanes statistik, T");
  EXPECT_EQ(a.serGmallColour, 200 + 256 * 255 + 65536 * 200);
  const TSeries* gmall = t.w->series.find(Layer::SerGmall);
  const TSeries* grade = t.w->series.find(Layer::SerGallringsstyrka);
  ASSERT_TRUE(gmall && grade);
  ASSERT_EQ(gmall->items.size(), 64u);
  ASSERT_EQ(grade->items.size(), 64u);
  EXPECT_EQ(gmall->items[0].colour, (RGB{200, 255, 200}));
  EXPECT_EQ(gmall->items[0].label, calcAreaName(0, t.w->areaGrid.at(0, 0).subClusterIndex));
  EXPECT_NE(grade->items[0].colour, (RGB{128, 128, 128}));
  EXPECT_TRUE(t.w->messages.empty());
}

TEST(PrognoseRemainingStand, OutdatedLaserDataIsReportedOnce) {
  TChildControls controls;
  controls.CBAnvLaser = true;
  Thinned t("Förstagallring", true, 3, controls);
  // One laser cell over the whole object, 30 m mean height against 19 m from the removal.
  t.w->laserGrid.push_back({t.w->areaGrid.originNorthing() + 80.0, t.w->areaGrid.originEasting() + 0.0, 80, 20, 30});
  t.w->ClusterPrognosis();
  EXPECT_TRUE(t.w->CBAnvLaserTag);
  ASSERT_EQ(t.w->messages.size(), 1u);
  EXPECT_EQ(t.w->messages[0],
            "Laserdata kan vara föråldrat då beräknad hgv har skiljt sig mer än 35 % från hgv i laserdata");
  EXPECT_GT(t.area().justGyHa, 0);
}

}  // namespace
}  // namespace quorvik
