#pragma once
// A small finished object for the export tests: a 6 x 20 grid of 10 m
// squares, four clusters without removal description (cluster 1 holds two
// harvested squares), cluster 4 with three calculation areas and the summary
// cluster 5:
//   area 4.0: 0.49 ha, squares (0,0) (0,1)              too small to export
//   area 4.1: 0.70 ha, the 8 squares around (2,3)       an outline with a hole
//   area 4.2: 0.50 ha, squares (3,17) (3,18) (4,17)     exactly large enough
// The prognosis of every area succeeded.
#include <chrono>
#include <memory>

#include "workspace/childform.h"
#include "core/workspace_fixture.h"

namespace quorvik::testing {

struct ExportFixture {
  WorkspaceFixture f;
  TypeDefs::TInst inst;
  std::unique_ptr<TChildForm> w;

  static constexpr int minY = 400000;   // easting of square [0][0]
  static constexpr int minX = 6400000;  // northing

  explicit ExportFixture(int referenceSystemCode = 1) : f(referenceSystemCode) {
    // Logging form 0 is a thinning, 1 a final felling, 2 without Forestand class.
    inst.loggingFormArr = {{"Förstagallring", "https://example.se/Activity_Thinning_AB", "ABA", "True"},
                           {"Slutavverkning", "https://example.se/Activity_Felling_AA", "AAZ", "False"},
                           {"Övrig gallring", "", "ABZ", "True"}};
    // One schedule, one species part, one height interval from 0 m with three
    // curves: 0, 12.4 and 20 m2/ha; grade classes green from 0 %, red from 40 %.
    TypeDefs::TOHIntervall iv;
    iv.minOH = 0;
    iv.funkFargArr = {{255, 0, 0, 0, 0}, {65280, 0, 12.4, 0, 0}, {65535, 0, 20, 0, 0}};
    iv.gStyrkaFargArr = {{0, 65280}, {40, 255}};
    TypeDefs::TTrslGMall part;
    part.OHIntervallArr = {iv};
    TypeDefs::TGMall schedule;
    schedule.trslGMallArr = {part};
    inst.gMallArr = {schedule};
    f.env.inst = &inst;

    w = f.workspace();
    w->areaGrid.setSquareSize(10);
    w->areaGrid.setOrigin(minY, minX);
    w->areaGridState.areaMaxY = minY + 60;
    w->areaGridState.areaMaxX = minX + 200;
    w->SWEREF99 = 1;
    w->areaGrid.assign(6, 20);
    for (auto& sq : w->areaGrid.cells()) sq.clusterIndex = sq.subClusterIndex = -1;
    w->machObjVo = {{"VO 12/34", "U-77", "Skog Ö"}};
    w->startDate = std::chrono::year_month_day{std::chrono::year{2024}, std::chrono::May, std::chrono::day{2}};
    setNow(2024, 6, 1);
    w->stripRoads.stickvagslangd = 300;
    w->stripRoads.stickvagsbredd = 4;
    w->totAreal = 1.8;

    w->clusters.resize(6);
    for (int c = 0; c < 4; ++c) w->clusters[static_cast<std::size_t>(c)].subClusters.resize(1);
    square(5, 0, 1, 0);
    square(5, 1, 1, 0, 0.5);

    TypeDefs::TCluster& c4 = w->clusters[4];
    c4.uttBeskr = c4.kvarPrognos = true;
    c4.subClusters.resize(3);
    square(0, 0, 4, 0);
    square(0, 1, 4, 0);
    for (int r = 1; r <= 3; ++r)
      for (int q = 2; q <= 4; ++q)
        if (r != 2 || q != 3) square(r, q, 4, 1);
    square(3, 17, 4, 2);
    square(3, 18, 4, 2);
    square(4, 17, 4, 2, 0.75);

    area(0).area = 0.49;
    area(1).area = 0.7;
    area(2).area = 0.5;
    for (int j = 0; j < 3; ++j) {
      TypeDefs::TSubCluster& a = area(j);
      a.OH = 17 + j;
      a.loggingFormIndex = 0;
      a.successful = true;
      a.gStyrka = 0.3512;
      a.gKvot = 0.87;
      a.gModell = "/2021";
      a.TGLUtt = "10 - 20 - 60 - 0 - 10";
      a.TGLKvar = "30 - 30 - 30 - 0 - 10";
      a.instIndexArr = {0, 0, 0, -1, 0};
      // Removal: 100 stems, 5 m2, 40 m3fub, hgv 18.25 m, dgv 201.5 mm, 48 m3sk;
      // birch dominates (30 of 40 m3fub), pine holds the rest.
      setRemoval(a, 0, {100, 5, 40, 18.25, 201.5, 48});
      setRemoval(a, 1, {25, 1.25, 10, 17, 190, 12});
      setRemoval(a, 3, {75, 3.75, 30, 18.5, 205, 36});
      // Remaining: 200 stems, 8 m2 (hgv 19, dgv 220); before: 300 stems, 13 m2.
      setRow(a.trslKvarArr, 0, {200, 8, 70, 19, 220, 80});
      setRow(a.trslKvarArr, 2, {200, 8, 70, 19, 220, 80});
      setRow(a.trslForeArr, 0, {300, 13, 110, 18.8, 212, 128});
      setRow(a.trslForeArr, 2, {300, 13, 110, 18.8, 212, 128});
      a.gyKranArr[1] = 2;
      a.tathetGy = 12.3456789;
      a.tathetSt = 130;
    }
    area(2).gyKranArr[1] = 0;
    area(2).tathetSt = 0;

    TypeDefs::TCluster& summary = w->clusters[5];
    summary.uttBeskr = summary.kvarPrognos = true;
    summary.subClusters.resize(1);
    TypeDefs::TSubCluster& W = summary.subClusters[0];
    W.area = 1.69;
    W.OH = 18;
    W.loggingFormIndex = 0;
    setRemoval(W, 0, {300, 15, 120, 18.25, 201.5, 144});
    setRemoval(W, 3, {300, 15, 120, 18.25, 201.5, 144});
    w->uttBeskrivningar = true;
    w->kvarPrognoser = true;
  }

  TypeDefs::TSubCluster& area(int j) { return w->clusters[4].subClusters[static_cast<std::size_t>(j)]; }
  TypeDefs::TSubCluster& summaryArea() { return w->clusters[5].subClusters[0]; }

  void square(int r, int q, int c, int a, double share = 1.0) {
    auto& sq = w->areaGrid.at(r, q);
    sq.clusterIndex = c;
    sq.subClusterIndex = a;
    sq.area = share;
    sq.antal = 4 + r;
    sq.gy = 0.2 + 0.01 * q;
    sq.m3fub = 1.5;
    sq.m3sk = 1.8;
    sq.OH = 16.5 + r;
  }
  static void setRemoval(TypeDefs::TSubCluster& a, int s, std::array<double, 6> v) {
    for (std::size_t k = 0; k < 6; ++k)
      a.trslDbhUttArr[static_cast<std::size_t>(s)][TypeDefs::TSpeciesDbhTable::allClasses][k] = v[k];
  }
  static void setRow(TypeDefs::TStandTable& t, int s, std::array<double, 6> v) {
    for (std::size_t k = 0; k < 6; ++k) t[static_cast<std::size_t>(s)][k] = v[k];
  }
  // The export's clock at noon UTC of a day: the same local date in every
  // time zone within eleven hours of UTC.
  void setNow(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    const sys_days day{year_month_day{year{y}, month{m}, std::chrono::day{d}}};
    const system_clock::time_point t = day + hours{12};
    w->exportClock = [t] { return t; };
  }
  // Makes every prognosis fail.
  void failPrognoses() {
    for (int j = 0; j < 3; ++j) area(j).successful = false;
  }
};

}  // namespace quorvik::testing
