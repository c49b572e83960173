// Site index and age: the height-development curves, the plausible-age
// limits, the site-index layer with its colour scale and the Norwegian site
// classes.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/calcareas/siteindex.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

using testing::LanguageScope;
using testing::WorkspaceFixture;

// For each letter, site index and height, the age that curveAge gives is fed back to
// curveSiteIndex and must return the same site index.
TEST(SiteIndexCurves, AgeAndSiteIndexAreInverse) {
  for (char letter : {'T', 'G', 'B'})
    for (double S : {16.0, 24.0, 32.0})
      for (double H : {8.0, 15.0, 22.0}) {
        const auto& c = siteindex::curveOf(letter);
        const auto t = siteindex::curveAge(c, S, H);
        ASSERT_TRUE(t.has_value()) << letter << S << " " << H;
        EXPECT_GT(*t, 0);
        const auto back = siteindex::curveSiteIndex(c, H, *t);
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(*back, S, 1e-9) << letter << S << " at " << H << " m";
      }
  // A better site reaches a height sooner; at the reference age the height is the site index.
  const auto& pine = siteindex::curveOf('T');
  EXPECT_LT(*siteindex::curveAge(pine, 28, 15), *siteindex::curveAge(pine, 20, 15));
  // When the height equals the site index, the age is the reference age: 100 for pine, 97 for
  // spruce.
  EXPECT_NEAR(*siteindex::curveAge(pine, 24, 24), 100, 1e-9);
  EXPECT_NEAR(*siteindex::curveAge(siteindex::curveOf('G'), 24, 24), 97, 1e-9);
  // Ages the curve cannot use.
  EXPECT_FALSE(siteindex::curveSiteIndex(pine, 15, 0).has_value());
  EXPECT_FALSE(siteindex::curveSiteIndex(pine, 0, 50).has_value());
  EXPECT_FALSE(siteindex::curveAge(pine, 20, 0).has_value());
}

TEST(SiteIndexCurves, FirstGuessAndTemperatureSum) {
  // These first guesses, 25.297 and 27.208 at 1000 day degrees, are the site indices the estimate
  // test starts from.
  EXPECT_NEAR(siteindex::siteIndexFromTempSum('T', 1000), 25.297, 1e-12);
  EXPECT_NEAR(siteindex::siteIndexFromTempSum('G', 1000), 27.208, 1e-12);
  EXPECT_EQ(siteindex::temperatureSum(64, 200), 891);
  // A height above sea level of 0 gives the same 891 as 200 m.
  EXPECT_EQ(siteindex::temperatureSum(64, 0), 891);
  EXPECT_EQ(siteindex::temperatureSum(58.5, 120), 1290);
}

TEST(SiteIndexColours, WhiteThroughFullColourToDark) {
  struct Case {
    int kind;
    double x;
    RGB rgb;
  } cases[] = {
      {1, 0, {255, 255, 255}}, {1, 0.25, {255, 128, 128}}, {1, 0.5, {255, 0, 0}}, {1, 1, {128, 0, 0}},
      {1, -3, {255, 255, 255}}, {1, 7, {128, 0, 0}},        {2, 0.25, {128, 255, 128}}, {2, 0.75, {0, 191, 0}},
      {3, 0.1, {204, 204, 255}}, {3, 0.6, {0, 0, 230}},
  };
  // Kinds 1, 2 and 3 are red, green and blue. x is clamped to [0, 1] (-3 gives white, 7 gives
  // dark). Colour goes from white at 0 to full at 0.5, and darkens to 128 at 1. At 0.25 the other
  // channels are 127.5, shown as 128; at 0.75 the main channel is 191.
  for (const Case& c : cases) EXPECT_EQ(colourScale(c.kind, c.x), c.rgb) << c.kind << " " << c.x;
}

TEST(SiteIndexNorway, ClassesForNorwegianUsersOnly) {
  // Outside Norwegian the class is empty; the scope sets the language until it ends.
  EXPECT_EQ(siteindex::norwegianSiteClass(24, "G"), "");
  LanguageScope norwegian(langNorwegian);
  struct Case {
    int si;
    const char* letter;
    const char* cls;
  } cases[] = {{24, "G", "G14"}, {16, "G", "G9"}, {5, "G", "G9"},   {37, "G", "G25"}, {38, "G", "G26"},
               {12, "T", "F7"},  {13, "T", "F8"}, {15, "T", "F10"}, {32, "T", "F22"}, {33, "T", "F23"},
               {20, "B", "-"}};
  // Spruce classes bottom out at G9 (16 and 5 both give it), pine becomes F, and broadleaf gets
  // "-".
  for (const Case& c : cases) EXPECT_EQ(siteindex::norwegianSiteClass(c.si, c.letter), c.cls) << c.si << c.letter;
}

// A workspace with one described calculation area (cluster 0, area 0) and the summary.
struct SiteObject {
  WorkspaceFixture fixture;
  TypeDefs::TInst inst;
  std::unique_ptr<TChildForm> w;

  // Both clusters get the same single area, so the second one plays the summary. The volumes go
  // into class 31, value 2, the all-class m3sub cell.
  SiteObject(double oh, int tempSum, double pineVolume, double spruceVolume) {
    fixture.env.inst = &inst;
    w = fixture.workspace();
    w->clusters.resize(2);
    for (auto& c : w->clusters) {
      c.uttBeskr = true;
      c.subClusters.resize(1);
      auto& a = c.subClusters[0];
      a.area = 1;
      a.OH = oh;
      a.tempSum = tempSum;
      a.trslDbhUttArr[1][31][2] = pineVolume;
      a.trslDbhUttArr[2][31][2] = spruceVolume;
    }
  }
  TypeDefs::TSubCluster& area() { return w->clusters[0].subClusters[0]; }
};

TEST(SiteIndexEstimate, FromTheTemperatureSumWithinPlausibleAges) {
  // age adds the curve's ageShift to the curve age, and si takes it off again before reading the
  // curve; the expected values are built this way.
  const auto age = [](char letter, double S, double H) {
    const auto& c = siteindex::curveOf(letter);
    return static_cast<int>(std::lround(*siteindex::curveAge(c, S, H) + c.ageShift));
  };
  const auto si = [](char letter, double H, int alder) {
    const auto& c = siteindex::curveOf(letter);
    return static_cast<int>(std::lround(*siteindex::curveSiteIndex(c, H, alder - c.ageShift)));
  };
  // Pine at 1000 day degrees: S = 25.297, oldest plausible A = 118, thinned by B = 98.
  // Spruce at 1000 day degrees: S = 27.208, A = 112, B = 92.
  struct Case {
    double oh;
    double pine, spruce;
    bool alwaysThinning;
    const char* forestandClass;
    int alder;   // expected age
    int SI;      // expected site index
    char letter;
  } cases[] = {
      {14, 1, 0, true, "", age('T', 25.297, 14), 25, 'T'},
      {14, 1, 2, true, "", age('G', 27.208, 14), 27, 'G'},
      {14, 1, 1, true, "", age('T', 25.297, 14), 25, 'T'},                // equal volumes: pine
      {30, 1, 0, true, "", 88, si('T', 30, 88), 'T'},                     // beyond B - 10 when always a thinning
      {30, 1, 0, false, "Activity_Thinning_AB", 108, si('T', 30, 108), 'T'},  // beyond A: A - 10
      {14, 1, 0, false, "Activity_OtherCutting_AC", 108, si('T', 14, 108), 'T'},  // a final felling is older: B + 10
      {14, 1, 0, false, "Activity_FinalFelling_AA", 108, si('T', 14, 108), 'T'},
      {14, 1, 0, false, "Activity_OtherCutting_ac", age('T', 25.297, 14), 25, 'T'},  // the case matters
      {14, 1, 0, false, "Activity_Thinning_AB", age('T', 25.297, 14), 25, 'T'},
  };
  // At 30 m the curve age is too old: with always-thinning it is cut to B - 10 = 88, and for a
  // thinning class to A - 10 = 108. At 14 m a final-felling class raises it to B + 10 = 108. When
  // the age moves, the site index is recomputed from the height and that age.
  for (const Case& c : cases) {
    SiteObject o(c.oh, 1000, c.pine, c.spruce);
    o.fixture.settings.chbxAgeAlwaysThinning = c.alwaysThinning;
    o.inst.loggingFormArr = {{"Form", c.forestandClass, "", "False"}};
    o.w->EstimateSiteIndex();
    SCOPED_TRACE(std::to_string(c.oh) + " m " + c.forestandClass + (c.alwaysThinning ? " always" : ""));
    EXPECT_EQ(o.area().alder, c.alder);
    EXPECT_EQ(o.area().SI, c.SI);
    EXPECT_EQ(o.area().SIstr, std::string(1, c.letter) + std::to_string(c.SI));
  }
}

// With no dominant height, no age is estimated, but the site-index string still comes from the
// temperature-sum guess, 25 for pine.
TEST(SiteIndexEstimate, AnAreaWithoutDominantHeightGetsNoAge) {
  SiteObject o(0, 1000, 1, 0);
  o.fixture.settings.chbxAgeAlwaysThinning = true;
  o.w->EstimateSiteIndex();
  EXPECT_EQ(o.area().alder, 0);
  EXPECT_EQ(o.area().SIstr, "T25");
}

TEST(SiteIndexLayer, SquaresLabelledWithSpeciesAndSiteIndex) {
  SiteObject o(15, 1000, 1, 0);
  auto& w = *o.w;
  w.areaGrid.setSquareSize(10);
  w.areaGrid.setOrigin(500000, 6400000);
  // Keys of -1 match no square, so nothing is painted olive until they are set at the end.
  w.xKey = w.yKey = -1;
  w.areaGrid.assign(4, 1);
  // A spruce square, a broadleaf square, a pine square without dominant height, and one outside the areas.
  const std::uint8_t species[4] = {2, 3, 1, 1};
  const double oh[4] = {15, 15, 0, 15};
  for (int i = 0; i < 4; ++i) {
    auto& sq = w.areaGrid.at(i, 0);
    sq.area = 1;
    sq.OH = oh[i];
    sq.domTrsl = species[i];
    sq.clusterIndex = i < 3 ? 0 : -1;
    sq.subClusterIndex = i < 3 ? 0 : -1;
  }
  // The age that gives a spruce of 15 m the site index 24.
  const auto& spruce = siteindex::curveOf('G');
  // Searches for the stem age at which a 15 m spruce rounds to site index 24, reading the curve 3
  // years younger; the area is then given that age.
  int alder = 0;
  for (int t = 20; t < 150 && alder == 0; ++t)
    if (std::lround(*siteindex::curveSiteIndex(spruce, 15, t - 3)) == 24) alder = t;
  ASSERT_GT(alder, 0);
  o.area().alder = static_cast<std::uint8_t>(alder);
  const auto& birch = siteindex::curveOf('B');
  // The broadleaf curve is read with height less 1.3 m and age less 5, and 1.3 is added back to
  // the result.
  const int birchSI = static_cast<int>(std::lround(*siteindex::curveSiteIndex(birch, 15 - 1.3, alder - 5) + 1.3));

  for (int language : {langSwedish, langNorwegian}) {
    LanguageScope scope(language);
    w.DrawSiteIndexLayer();
    const TSeries* squares = w.series.find(Layer::SerSI);
    const TSeries* texts = w.series.find(Layer::SerRutaSIText);
    ASSERT_NE(squares, nullptr);
    ASSERT_NE(texts, nullptr);
    ASSERT_EQ(squares->items.size(), 4u);
    ASSERT_EQ(texts->items.size(), 4u);
    EXPECT_EQ(w.areaGrid.at(0, 0).SI, 24);
    EXPECT_EQ(w.areaGrid.at(0, 0).SIstr, "G24");
    // In Norwegian the spruce label is its class, 24 → "14". In both languages the colour is green
    // at (24 - 10) / 20 = 0.7.
    EXPECT_EQ(texts->items[0].label, language == langNorwegian ? "14" : "G24");
    EXPECT_EQ(texts->items[0].colour, colourScale(2, 14 / 20.0));
    EXPECT_EQ(squares->items[0].colour, texts->items[0].colour);
    // Square items carry the label "0" and reach x2 = 10, the square size.
    EXPECT_EQ(squares->items[0].label, "0");
    EXPECT_DOUBLE_EQ(squares->items[0].x2, 10);
    EXPECT_EQ(w.areaGrid.at(1, 0).SIstr, "B" + std::to_string(birchSI));
    EXPECT_EQ(texts->items[1].label, language == langNorwegian ? "" : "B" + std::to_string(birchSI));
    EXPECT_EQ(texts->items[1].colour, colourScale(3, (birchSI - 10) / 20.0));
    // A square without a dominant height gets a blank label and grey, as does one outside the
    // areas, whose square label is empty.
    EXPECT_EQ(texts->items[2].label, " ");
    EXPECT_EQ(texts->items[2].colour, (RGB{192, 192, 192}));
    EXPECT_EQ(w.areaGrid.at(2, 0).SI, 0);
    EXPECT_EQ(squares->items[3].label, "");
    EXPECT_EQ(texts->items[3].colour, (RGB{192, 192, 192}));
  }
  // The current stem's square is olive.
  w.xKey = 2;
  w.yKey = 0;
  w.DrawSiteIndexLayer();
  EXPECT_EQ(w.series.find(Layer::SerSI)->items[2].colour, (RGB{128, 128, 0}));
}

}  // namespace
}  // namespace quorvik
