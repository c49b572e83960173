// The removal description: stand tables of the calculation areas and the
// summary area, boom-angle bands, species, height above sea level,
// temperature sum and logging form.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "analysis/calcareas/removal.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

using testing::WorkspaceFixture;
using Table = TypeDefs::TSpeciesDbhTable;

// A workspace over a grid of 10 m squares, divided from hand-made squares,
// with stems placed in them.
struct RemovalObject {
  WorkspaceFixture fixture;
  // fixture.env.inst is pointed at this member; since w is declared after it, w is destroyed
  // before inst and fixture.
  TypeDefs::TInst inst;
  std::unique_ptr<TChildForm> w;

  // Every object has boom angles switched on and a latitude of 64, where 200 m above sea level
  // gives 891 day degrees, the figure the site and logging-form cases expect.
  explicit RemovalObject(int rows = 10, int cols = 10) {
    fixture.env.inst = &inst;
    w = fixture.workspace();
    w->Kestrom = true;
    w->kranvinkel = true;
    w->lat = 64;
    w->areaGrid.setSquareSize(10);
    // Rows run along i (easting) and columns along j (northing), as stem() places them; the
    // default 10 × 10 grid of 10 m squares covers one hectare.
    w->areaGrid.assign(rows, cols);
    w->areaGrid.setOrigin(500000, 6400000);
  }
  // Squares of 50 heights of `m` metres (the division's input).
  void block(int i0, int i1, int j0, int j1, int m) {
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) {
        auto& sq = w->areaGrid.at(i, j);
        sq.area = 1;
        sq.antal = 50;
        sq.numHeights = 50;
        // Heights are in centimetres, so m = 16 fills every slot with 1600. Fifty heights is what
        // a dominant height needs, so each square is a full sample on its own.
        for (int k = 0; k < 50; ++k) sq.heights[static_cast<std::size_t>(k)] = m * 100;
      }
  }
  // A harvested stem in square (i, j).
  TypeDefs::TStem& stem(int i, int j, int species, int dbh, double m3sub, int heightCm = 1800, int craneAngle = 90,
                        int hoh = 0) {
    TypeDefs::TStem s;
    s.trslFS = static_cast<std::uint8_t>(species);
    s.dbh = dbh;
    s.m3sub = m3sub;
    // m3sk is always 1.2 × m3sub, which is why the expected tables take value 5 as m3sub × 1.2.
    s.m3sk = m3sub * 1.2;
    s.tradhojd = heightCm;
    // The offsets 4 and 6 keep the stem inside square (i, j), so stem(3, 3) lands at easting
    // 500034, northing 6400036.
    s.stemCoord.RT90Y = w->areaGrid.originEasting() + 10 * i + 4;
    s.stemCoord.RT90X = w->areaGrid.originNorthing() + 10 * j + 6;
    s.stemCoord.craneAngle = craneAngle;
    s.stemCoord.hoh = hoh;
    w->stems.push_back(s);
    // The reference points into w->stems and holds only until the next push_back, so a caller must
    // use it at once, as the unpositioned stem below does.
    return w->stems.back();
  }
  // Valid only after ClusterPrognosis has given the square its cluster and area indices, which are
  // used here unchecked.
  const TypeDefs::TSubCluster& areaOf(int i, int j) const {
    const auto& sq = w->areaGrid.at(i, j);
    return w->clusters[static_cast<std::size_t>(sq.clusterIndex)].subClusters[static_cast<std::size_t>(sq.subClusterIndex)];
  }
  // The summary cluster is appended after the described clusters, so it is the last one, and its
  // single area is at the front.
  const TypeDefs::TSubCluster& summary() const { return w->clusters.back().subClusters.front(); }
};

// Gives basal area in m² from a diameter in mm: 200 mm gives π/4 × 0.04 ≈ 0.0314 m².
double basalArea(int dbh) { return std::numbers::pi / 4 * dbh * dbh / 1e6; }

TEST(RemovalBands, BoomAngleBandsByManufacturer) {
  struct Case {
    const char* manufacturer;
    int angle;
    bool road, window, between, outside, beyond60;
  } cases[] = {
      {"Komatsu", -28, false, true, false, false, false},  // the shifted window's lower end
      {"Komatsu", 25, false, false, false, true, false},   // beyond its upper end 24
      {"Komatsu", 35, false, false, false, true, false},   // outside, short of 40: band 3 only
      {"Komatsu", 45, false, false, true, true, false},
      {"EcoLog", 24, false, true, false, false, false},
      {"Komatsu", 350, true, true, false, false, false},   // -10
      {"Rottne", -32, false, true, false, false, false},
      {"Rottne", 32, false, true, false, false, false},
      {"Rottne", 33, false, false, false, true, false},
      {"", 20, true, true, false, false, false},
      {"", 70, false, false, true, true, true},
      {"", 290, false, false, true, true, true},           // -70
      {"", -400, false, false, true, true, false},         // -40
  };
  for (const Case& c : cases) {
    // The window depends only on the manufacturer. The angle is brought into (-180, 180] first:
    // 350 → -10, 290 → -70, -400 → -40. Bands overlap: 45 is both between and outside, 35 is
    // outside without being between, and the road band holds -10 and 20 but not -28.
    const auto b = removal::boomBands(c.angle, removal::boomWindow(c.manufacturer));
    SCOPED_TRACE(std::string(c.manufacturer) + " " + std::to_string(c.angle));
    EXPECT_EQ(b.road, c.road);
    EXPECT_EQ(b.window, c.window);
    EXPECT_EQ(b.between, c.between);
    EXPECT_EQ(b.outside, c.outside);
    EXPECT_EQ(b.beyond60, c.beyond60);
  }
  // 180 stays positive while 181 wraps to -179.
  EXPECT_EQ(removal::signedBoomAngle(180), 180);
  EXPECT_EQ(removal::signedBoomAngle(181), -179);
  // Classes are 20 mm wide and capped at 30: 599 / 20 = 29, while 600 and 1200 both fall in class
  // 30.
  for (auto [dbh, cls] : {std::pair{19, 0}, {20, 1}, {599, 29}, {600, 30}, {1200, 30}, {0, 0}})
    EXPECT_EQ(removal::dbhClass(dbh), cls) << dbh;
}

TEST(RemovalTables, EveryAreaSumsItsStemsAndTheSummarySumsTheAreas) {
  // The first ten rows get 14 m heights and the other ten 22 m. The first division runs before any
  // stem exists and must give one described cluster plus the summary.
  RemovalObject o(20, 12);
  o.block(0, 9, 0, 11, 14);
  o.block(10, 19, 0, 11, 22);
  o.w->ClusterPrognosis();
  ASSERT_EQ(o.w->clusters.size(), 2u);
  // Stems in both halves, of several species and classes, one too thick for the classes.
  struct S {
    int i, j, species, dbh;
    double m3sub;
    int height;
  } placed[] = {{1, 1, 1, 150, 0.1, 1400}, {2, 5, 1, 155, 0.12, 1500}, {3, 3, 2, 19, 0.01, 500},
                {4, 4, 3, 230, 0.3, 1700},  {12, 2, 2, 640, 2.1, 2600}, {15, 8, 1, 310, 0.7, 2300},
                {18, 10, 5, 90, 0.04, 900}, {11, 11, 4, 600, 1.9, 2500}};
  for (const S& s : placed) o.stem(s.i, s.j, s.species, s.dbh, s.m3sub, s.height);
  // A stem without a position is never counted.
  o.stem(0, 0, 1, 200, 5.0).stemCoord.RT90Y = 0;
  // The division runs again now that stems are placed, and the expectations below read the areas
  // it gives.
  o.w->ClusterPrognosis();
  ASSERT_EQ(o.w->calcAreas.subClCount, 3);

  // The expected tables, built from the stems: totals for 0, 1, 2, 5; means for 3, 4.
  struct Expected {
    // Indexed by species row (0 = all species), dbh class (31 = all classes) and value: count,
    // basal area, m3sub, basal-area-weighted height in metres, basal-area-weighted dbh, m3sk.
    double v[6][32][6] = {};
  };
  std::map<const TypeDefs::TSubCluster*, Expected> expected;
  Expected all;
  for (const S& s : placed) {
    const double g = basalArea(s.dbh);
    // Mirrors dbhClass, so the 640 mm stem goes to class 30.
    const int k = std::min(s.dbh / 20, 30);
    // Each stem goes into its own area's table and into the overall totals. In each table it lands
    // in its species row and row 0, in its class and class 31: four cells.
    for (Expected* e : {&expected[&o.areaOf(s.i, s.j)], &all})
      for (int row : {s.species, 0})
        for (int cls : {k, 31}) {
          double* v = e->v[row][cls];
          v[0] += 1, v[1] += g, v[2] += s.m3sub, v[3] += g * s.height / 100.0, v[4] += g * s.dbh, v[5] += s.m3sub * 1.2;
        }
  }
  expected[&o.summary()] = all;
  // Three entries means the stems fell into exactly two distinct areas, one per half, besides the
  // summary.
  ASSERT_EQ(expected.size(), 3u);
  for (auto& [area, e] : expected) {
    for (int s = 0; s < 6; ++s)
      for (int k = 0; k < 32; ++k) {
        double* v = e.v[s][k];
        // Weighted sums become means by dividing by the cell's basal area; cells without stems
        // keep their zeros.
        if (v[1] > 0) v[3] /= v[1], v[4] /= v[1];
        for (int c = 0; c < 6; ++c)
          EXPECT_NEAR(area->trslDbhUttArr[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)]
                                         [static_cast<std::size_t>(c)],
                      v[c], 1e-9)
              << "species " << s << " class " << k << " value " << c;
      }
  }
  // The 19 mm stem is in class 0, the 600 mm and 640 mm stems in class 30.
  EXPECT_EQ(o.areaOf(3, 3).trslDbhUttArr[2][0][0], 1);
  // In row 0, class 30, the summary counts the 640 mm stem from one half and the 600 mm stem from
  // the other.
  EXPECT_EQ(o.summary().trslDbhUttArr[0][30][0], 2);
  // Every positioned stem knows its area.
  for (std::size_t n = 0; n < std::size(placed); ++n) {
    const auto& sq = o.w->areaGrid.at(placed[n].i, placed[n].j);
    EXPECT_EQ(o.w->stems[n].cluster, sq.clusterIndex);
    EXPECT_EQ(o.w->stems[n].subCluster, sq.subClusterIndex);
  }
  EXPECT_EQ(o.w->stems.back().cluster, -1);
}

// Five stems of species 2 share one square, one per band case. -28 is in the window only and 25 is
// outside only. 350 (= -10) is road and window, 45 is between and outside, and 70 is between,
// outside and beyond 60.
TEST(RemovalBands, SumsByBandOfAKomatsuObject) {
  RemovalObject o;
  o.block(0, 9, 0, 9, 16);
  o.w->Manufacturer = "Komatsu";
  struct S {
    int angle, dbh;
  } placed[] = {{-28, 100}, {25, 110}, {350, 120}, {45, 130}, {70, 140}};
  // Volume is dbh / 1000, so the 100 mm stem has 0.1 m3.
  for (const S& s : placed) o.stem(3, 3, 2, s.dbh, s.dbh / 1000.0, 1500, s.angle);
  o.w->ClusterPrognosis();
  const auto& a = o.areaOf(3, 3);
  const double g100 = basalArea(100), g110 = basalArea(110), g120 = basalArea(120), g130 = basalArea(130),
               g140 = basalArea(140);
  EXPECT_NEAR(a.gyKranArr[0], g120, 1e-12);                // the strip road itself: 350 = -10
  EXPECT_NEAR(a.gyKranArr[1], g100 + g120, 1e-12);         // the window -28..24
  EXPECT_NEAR(a.gyKranArr[2], g130 + g140, 1e-12);         // between the roads: 45 and 70
  EXPECT_NEAR(a.gyKranArr[3], g140, 1e-12);                // beyond 60
  // Row 3 of gyKranTrslArr splits the outside band by species. Column 2 and column 0 (all species)
  // hold the same three stems; species 1 holds none.
  EXPECT_NEAR(a.gyKranTrslArr[3][2], g110 + g130 + g140, 1e-12);  // outside the window
  EXPECT_NEAR(a.gyKranTrslArr[3][0], g110 + g130 + g140, 1e-12);
  EXPECT_EQ(a.gyKranTrslArr[3][1], 0);
  // volKran sums the two window stems (100 and 120 mm). The weighted-dbh sums take the road stem
  // (120) and the two between stems (130, 140).
  EXPECT_NEAR(a.volKran, 0.1 + 0.12, 1e-12);
  EXPECT_NEAR(a.dgvForeMs, g120 * 120, 1e-12);
  EXPECT_NEAR(a.dgvUttMs, g130 * 130 + g140 * 140, 1e-12);
  EXPECT_NEAR(o.summary().gyKranArr[2], g130 + g140, 1e-12);
  EXPECT_EQ(o.w->controls.LblEdKranvSvTrsl, "26");
  EXPECT_EQ(o.w->Label46, "(Inom -28 och +24 grader.)");
  EXPECT_EQ(o.w->Label47, "Kranvinklar för stickväg:      28 till -24 grader.");
  EXPECT_EQ(o.w->Label47Width, 200);

  // A manufacturer with a symmetric window of ±32, which holds the stem at 30.
  RemovalObject r;
  r.block(0, 9, 0, 9, 16);
  r.w->Manufacturer = "Rottne";
  r.stem(3, 3, 1, 200, 0.2, 1500, 30);
  r.w->ClusterPrognosis();
  EXPECT_EQ(r.w->controls.LblEdKranvSvTrsl, "32");
  EXPECT_EQ(r.w->Label46, "(Inom -32 och +32 grader.)");
  EXPECT_EQ(r.w->Label47, "Kranvinklar för stickväg:      -32 till +32 grader.");
  EXPECT_NEAR(r.areaOf(3, 3).gyKranArr[1], basalArea(200), 1e-12);

  // Without boom angles nothing is split and the labels are not written.
  RemovalObject n;
  n.block(0, 9, 0, 9, 16);
  // With kranvinkel off, the stem is not split by band and Label46 stays empty.
  n.w->kranvinkel = false;
  n.stem(3, 3, 1, 200, 0.2, 1500, 0);
  n.w->ClusterPrognosis();
  EXPECT_EQ(n.areaOf(3, 3).gyKranArr[1], 0);
  EXPECT_EQ(n.w->Label46, "");
}

TEST(RemovalSpecies, DominantSpeciesAndMix) {
  struct Case {
    double volume[6];  // by species 1..5 (index 0 unused)
    char letter;
  } cases[] = {
      {{0, 1, 0, 0.5, 0, 0.5}, 'T'},    // broadleaf exactly half: not 'B'
      {{0, 1, 0, 0.6, 0, 0.5}, 'B'},
      {{0, 0.5, 1, 0, 0.5, 0}, 'T'},    // spruce equal to pine and contorta
      {{0, 0.5, 1.01, 0, 0.5, 0}, 'G'},
      {{0, 0, 0, 0, 0, 0.1}, 'B'},
  };
  // Species 3 and 5 count as broadleaf, and more than half the volume gives 'B'. Spruce (2) must
  // exceed species 1 and 4 together for 'G'; a tie gives 'T'. The summary, holding the same stems,
  // gets the same letter.
  for (const Case& c : cases) {
    RemovalObject o;
    o.block(0, 9, 0, 9, 16);
    for (int s = 1; s <= 5; ++s)
      if (c.volume[s] > 0) o.stem(3, 3, s, 200, c.volume[s]);
    o.w->ClusterPrognosis();
    EXPECT_EQ(o.areaOf(3, 3).domTrsl, c.letter) << c.volume[1] << " " << c.volume[2] << " " << c.volume[3];
    EXPECT_EQ(o.summary().domTrsl, c.letter);
  }
  // The mix: whole percentages of basal area by species 1..5.
  RemovalObject o;
  // All four stems have equal dbh and so equal basal area: the two of species 1 give 50 %, and
  // species 2 and 3 give 25 % each. All four lie in the area of square (3, 3).
  o.block(0, 9, 0, 9, 16);
  o.stem(3, 3, 1, 200, 0.2);
  o.stem(3, 4, 1, 200, 0.2);
  o.stem(3, 5, 2, 200, 0.2);
  o.stem(3, 6, 3, 200, 0.2);
  o.w->ClusterPrognosis();
  EXPECT_EQ(o.areaOf(3, 3).TGLUtt, "50 - 25 - 25 - 0 - 0");
}

TEST(RemovalSite, HeightAboveSeaAndTemperatureSum) {
  struct Case {
    int hoh[2];
    int meanHoh, tempSum;
  } cases[] = {
      {{0, 0}, 0, 891},        // no heights above sea level: 200 m is used
      {{100, 300}, 200, 891},  // latitude 64, 200 m
      {{401, 400}, 400, 724},  // 400.5 rounds to even
  };
  // Both stems lie in one area, so hoh is their mean: 100 and 300 give 200, and 401 and 400 give
  // 400.5, stored as 400. A mean of 0 still yields 891, the value for 200 m.
  for (const Case& c : cases) {
    RemovalObject o;
    o.block(0, 9, 0, 9, 16);
    o.stem(2, 2, 1, 200, 0.2, 1500, 90, c.hoh[0]);
    o.stem(2, 3, 1, 200, 0.2, 1500, 90, c.hoh[1]);
    o.w->ClusterPrognosis();
    EXPECT_EQ(o.areaOf(2, 2).hoh, c.meanHoh);
    EXPECT_EQ(o.areaOf(2, 2).tempSum, c.tempSum);
  }
}

TEST(RemovalLoggingForm, FirstFormWhoseLimitsAllHoldElseTheLast) {
  // Builds a limit row of 12 entries: all start at -1, the thinning quotient is 0.81 in every row,
  // and only the listed limits are set.
  auto form = [](std::initializer_list<std::pair<int, double>> limits) {
    std::array<double, 12> c;
    c.fill(-1);
    c[TypeDefs::lfThinningQuotient] = 0.81;
    for (auto [k, v] : limits) c[static_cast<std::size_t>(k)] = v;
    return c;
  };
  // One area of 1 ha, dominant height 16 m, 10 stems of 0.2 m3 (2 m3/ha, mean stem 0.2), at 891 day degrees.
  struct Case {
    std::vector<std::array<double, 12>> forms;
    int index;
  } cases[] = {
      {{form({{TypeDefs::lfMaxDominantHeight, 15}}), form({{TypeDefs::lfMinTemperatureSum, 900}}), form({})}, 2},
      {{form({{TypeDefs::lfMaxDominantHeight, 15}}), form({{TypeDefs::lfMaxMeanStemVolumeSub, 0.21},
                                                          {TypeDefs::lfMinDominantHeight, 16}}),
        form({})},
       1},
      {{form({{TypeDefs::lfMinVolumeSubPerHectare, 1.99}, {TypeDefs::lfMaxBasalArea, 0.4}}), form({})}, 0},
      {{form({{TypeDefs::lfMinVolumeSubPerHectare, 2.01}}), form({})}, 1},
  };
  for (const Case& c : cases) {
    RemovalObject o;
    o.inst.loggingFormCondArr = c.forms;
    o.block(0, 9, 0, 9, 16);
    // The ten stems give 2 m3/ha, a mean stem of 0.2 m3 and about 0.314 m² of basal area. Case 1:
    // 16 > 15 and 891 < 900 fail, so the last form is taken. Case 2: 0.2 ≤ 0.21 and 16 ≥ 16 hold,
    // so limits include their ends. Case 3: 2 ≥ 1.99 and 0.314 ≤ 0.4 hold. Case 4: 2 < 2.01 fails.
    for (int k = 0; k < 10; ++k) o.stem(2, k, 1, 200, 0.2);
    o.w->ClusterPrognosis();
    EXPECT_EQ(o.areaOf(2, 2).loggingFormIndex, c.index);
  }
}

}  // namespace
}  // namespace quorvik
