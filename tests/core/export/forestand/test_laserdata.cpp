// Laser data from a Forestand document: the box that must contain the area
// grid strictly, the cells kept where they overlap it, the documents that
// load nothing, and the workspace's laser boxes and calculation areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "export/forestand/forestandparser2.h"
#include "export/forestand/laserdata.h"
#include "layers/rememberedpath.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using namespace quorvik::forestand;
using testing::LanguageScope;
using testing::TempDir;
using testing::WorkspaceFixture;

// The area grid of the tests: eastings 500000..500100, northings 6400000..6400100.
const TLaserArea area{500000, 500100, 6400000, 6400100};

// One square cell: upper-left corner (easting, northing), side, and its
// population (none when gy is empty).
struct Cell {
  double e, n, side;
  std::optional<double> gy = 20, h = 15;
  int startCorner = 0;  // 0: the ring starts at the upper-left corner and runs east
};

// A laser document: its box and the cells of its first inventory activity.
struct LaserDoc {
  TCoord lower{499900, 6399900}, upper{500200, 6400200};
  std::vector<Cell> cells;
  bool inventory = true;

  fs::path write(const TempDir& dir, const std::string& name) const {
    resetNamespacePrefixes();
    tRoot root;
    root.setBoundedBy(lower, upper);
    if (inventory) {
      tFsPlaceShape* place = root.addActivityInventory()->setPlaceShape();
      for (const Cell& c : cells) {
        tFsPlaceShape* shape = place->addEnclosedPlaceShape();
        TCoordArray ring = {{c.e, c.n}, {c.e + c.side, c.n}, {c.e + c.side, c.n - c.side}, {c.e, c.n - c.side}};
        std::rotate(ring.begin(), ring.begin() + c.startCorner, ring.end());
        ring.push_back(ring.front());
        shape->setPolygon()->setExterior()->setPosList(ring);
        if (c.gy) {
          tFsObjectPopulation* p = shape->addObjectPopulation();
          p->setStandBasalArea(*c.gy);
          if (c.h) p->setWeightedHeight(*c.h);
        }
      }
    }
    const fs::path p = dir.path / name;
    root.save(p);
    return p;
  }
};

TEST(LaserData, CellsOverlappingTheGridAreKept) {
  TempDir dir;
  LaserDoc doc;
  doc.cells = {{500000, 6400100, 50, 22.4, 17.6},
               // The ring starts at another corner: the same square.
               {500050, 6400100, 50, 30, 20, 2},
               // Touches the grid's east edge only: no overlap.
               {500100, 6400100, 50, 99, 99},
               // Far outside and without population: never looked at.
               {500150, 6400200, 50, std::nullopt}};
  const TLaserData d = readLaserData(doc.write(dir, "laser.xml"), area);
  EXPECT_EQ(d.message, "");
  EXPECT_TRUE(d.covers);
  ASSERT_EQ(d.cells.size(), 2u);
  EXPECT_DOUBLE_EQ(d.cells[0].upperLeftY, 500000);
  EXPECT_DOUBLE_EQ(d.cells[0].upperLeftX, 6400100);
  EXPECT_DOUBLE_EQ(d.cells[0].sideLength, 50);
  EXPECT_DOUBLE_EQ(d.cells[0].gyHa, 22.4);
  EXPECT_DOUBLE_EQ(d.cells[0].hgv, 17.6);
  EXPECT_DOUBLE_EQ(d.cells[1].upperLeftY, 500050);
  EXPECT_DOUBLE_EQ(d.cells[1].upperLeftX, 6400100);
  EXPECT_DOUBLE_EQ(d.cells[1].sideLength, 50);
}

TEST(LaserData, DocumentsThatLoadNoCell) {
  LanguageScope swedish(langSwedish);
  TempDir dir;
  const std::string notCovered = "Laserdata täcker inte hela avverkningen. Inget lager laddas.";
  struct Case {
    const char* name;
    LaserDoc doc;
    std::string message;  // "FILE: " stands for the file's path and a reason
    bool covers;
  };
  const Cell inside{500000, 6400100, 50};
  const auto doc = [](TCoord lower, TCoord upper, std::vector<Cell> cells, bool inventory = true) {
    LaserDoc d;
    d.lower = lower, d.upper = upper, d.cells = std::move(cells), d.inventory = inventory;
    return d;
  };
  std::vector<Case> cases;
  // The box ends exactly at the grid's edge on one side: refused.
  cases.push_back({"edgeWest", doc({500000, 6399900}, {500200, 6400200}, {inside}), notCovered, false});
  cases.push_back({"edgeEast", doc({499900, 6399900}, {500100, 6400200}, {inside}), notCovered, false});
  cases.push_back({"edgeSouth", doc({499900, 6400000}, {500200, 6400200}, {inside}), notCovered, false});
  cases.push_back({"edgeNorth", doc({499900, 6399900}, {500200, 6400100}, {inside}), notCovered, false});
  // A box around the grid and no cell at all: nothing to show, but it covers.
  cases.push_back({"noCells", doc({499900, 6399900}, {500200, 6400200}, {}), "", true});
  cases.push_back({"noInventory", doc({499900, 6399900}, {500200, 6400200}, {inside}, false), "FILE: ", false});
  cases.push_back({"noPopulation",
                   doc({499900, 6399900}, {500200, 6400200}, {inside, {500050, 6400100, 50, std::nullopt}}),
                   "FILE: ", false});
  cases.push_back({"noHeight", doc({499900, 6399900}, {500200, 6400200}, {{500000, 6400100, 50, 20, std::nullopt}}),
                   "FILE: ", false});
  for (const Case& c : cases) {
    const fs::path p = c.doc.write(dir, std::string(c.name) + ".xml");
    const TLaserData d = readLaserData(p, area);
    EXPECT_TRUE(d.cells.empty()) << c.name;
    EXPECT_EQ(d.covers, c.covers) << c.name;
    if (c.message == "FILE: ")
      EXPECT_EQ(d.message.rfind(p.string() + ": ", 0), 0u) << c.name << ": " << d.message;
    else
      EXPECT_EQ(d.message, c.message) << c.name;
  }
  // Not a document, no box, no file.
  const fs::path text = dir.write("text.xml", "not xml at all <");
  const fs::path noBox = dir.write("nobox.xml", "<?xml version=\"1.0\"?><sf:ForestandData xmlns:sf=\"x\"/>");
  for (const fs::path& p : {text, noBox, dir.path / "missing.xml"}) {
    const TLaserData d = readLaserData(p, area);
    EXPECT_TRUE(d.cells.empty()) << p;
    EXPECT_EQ(d.message.rfind(p.string() + ": ", 0), 0u) << d.message;
  }
}

// A workspace over a hand-made grid of 10 m squares, 1 ha of harvested
// squares in one calculation area with a prognosis.
struct LaserObject {
  WorkspaceFixture fixture;
  TypeDefs::TInst inst;
  std::unique_ptr<TChildForm> w;
  LaserObject() {
    fixture.env.inst = &inst;
    w = fixture.workspace();
    w->Kestrom = true;
    w->SWEREF99 = 1;
    w->areaGrid.setSquareSize(10);
    w->areaGrid.assign(10, 10);
    w->areaGrid.setOrigin(500000, 6400000);
    w->areaGridState.areaMaxY = 500100, w->areaGridState.areaMaxX = 6400100;
    w->xKey = w->yKey = -1;
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 10; ++j) {
        TypeDefs::TGridData& sq = w->areaGrid.at(i, j);
        sq.area = 1;
        sq.antal = 2;
        sq.numHeights = 2;
        sq.heights[0] = sq.heights[1] = 1600;
        sq.trslVolArr[0] = sq.trslVolArr[1] = 0.2;
      }
    w->ClusterPrognosis();
  }
};

TEST(LaserData, TheWorkspaceChecksTheLaserBoxesExactlyWhenCellsWereKept) {
  LanguageScope swedish(langSwedish);
  TempDir dir;
  LaserObject o;
  TChildForm& w = *o.w;
  LaserDoc good;
  good.cells = {{500000, 6400100, 50, 20, 15}, {500050, 6400100, 50, 30, 17}};
  EXPECT_TRUE(w.LoadLaserData(good.write(dir, "good.xml")));
  EXPECT_EQ(w.laserGrid.size(), 2u);
  EXPECT_TRUE(w.controls.CBAnvLaser);
  EXPECT_TRUE(w.mapLayers.CBVisaLaser);
  // The calculation areas were divided again with the cells attached.
  ASSERT_FALSE(w.clusters.empty());
  const auto& all = w.clusters.back().subClusters.front();
  EXPECT_EQ(all.laserActiveArr, (std::vector<bool>{true, true}));
  EXPECT_DOUBLE_EQ(all.laserGyHa, 25);
  EXPECT_DOUBLE_EQ(all.laserHgv, 16);

  // A document without cells empties the grid and turns the boxes off, and
  // the areas no longer carry the old cells.
  LaserDoc empty;
  EXPECT_FALSE(w.LoadLaserData(empty.write(dir, "empty.xml")));
  EXPECT_TRUE(w.laserGrid.empty());
  EXPECT_FALSE(w.controls.CBAnvLaser);
  EXPECT_FALSE(w.mapLayers.CBVisaLaser);
  EXPECT_TRUE(w.clusters.back().subClusters.front().laserActiveArr.empty());

  // A broken document after a good one: the grid is left empty, the boxes off, the file named.
  ASSERT_TRUE(w.LoadLaserData(good.write(dir, "good2.xml")));
  LaserDoc broken = good;
  broken.cells[1].gy.reset();
  const fs::path brokenPath = broken.write(dir, "broken.xml");
  EXPECT_FALSE(w.LoadLaserData(brokenPath));
  EXPECT_TRUE(w.laserGrid.empty());
  EXPECT_FALSE(w.controls.CBAnvLaser);
  EXPECT_FALSE(w.mapLayers.CBVisaLaser);
  EXPECT_NE(w.messages.back().find(brokenPath.string()), std::string::npos);
}

TEST(LaserData, TheLaserButtonRefusesRt90Objects) {
  LanguageScope english(langEnglish);
  LaserObject o;
  EXPECT_TRUE(o.w->laserDataAllowed());
  o.w->SWEREF99 = 0;
  EXPECT_FALSE(o.w->laserDataAllowed());
  // The text is Swedish in every language.
  EXPECT_EQ(o.w->messages.back(), "Inläsning av skogliga data stöd ej då objektets koordinater är i RT 90.");
}

// An object from the monitored folder remembers its laser file and reloads
// it with an empty path; a remembered file that is gone is said so and forgotten.
TEST(LaserData, RememberedInTheObjectsFolder) {
  LanguageScope swedish(langSwedish);
  TempDir dir;
  LaserDoc good;
  good.cells = {{500000, 6400100, 50, 20, 15}};
  const fs::path laser = good.write(dir, "laser.xml");
  const fs::path remembered = dir.path / "laserdata.txt";
  {
    LaserObject o;
    o.w->layerFolder = dir.path;
    ASSERT_TRUE(o.w->LoadLaserData(laser));
    ASSERT_TRUE(fs::exists(remembered));
  }
  {
    LaserObject o;
    o.w->layerFolder = dir.path;
    EXPECT_TRUE(o.w->LoadLaserData({}));
    EXPECT_EQ(o.w->laserGrid.size(), 1u);
  }
  // A box that does not cover the object is not remembered.
  LaserDoc small = good;
  small.upper = {500050, 6400200};
  {
    LaserObject o;
    o.w->layerFolder = dir.path / "other";
    fs::create_directories(o.w->layerFolder);
    EXPECT_FALSE(o.w->LoadLaserData(small.write(dir, "small.xml")));
    EXPECT_FALSE(fs::exists(o.w->layerFolder / "laserdata.txt"));
  }
  fs::remove(laser);
  {
    LaserObject o;
    o.w->layerFolder = dir.path;
    EXPECT_FALSE(o.w->LoadLaserData({}));
    EXPECT_EQ(o.w->messages.back(), "Forestand-filen har tagits bort från tidigare plats!");
    EXPECT_FALSE(fs::exists(remembered));
  }
}

}  // namespace
}  // namespace quorvik
