// Map layers from files, the rest of them: manually walked strip roads from
// point and line shapefiles, the layer paths an object remembers in its
// folder, the map image's corner layers, and the map image in the SVG map.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "layers/manualroads.h"
#include "layers/maplayerfiles.h"
#include "layers/rememberedpath.h"
#include "layers/shapegeometry.h"
#include "layers/svgmap.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using testing::LanguageScope;
using testing::TempDir;
using testing::WorkspaceFixture;

using Shape = std::vector<std::pair<double, double>>;

// A shapefile of the given type with one shape per entry (each a single part).
fs::path writeShapes(const TempDir& dir, const std::string& name, int type, const std::vector<Shape>& shapes) {
  const fs::path p = dir.path / name;
  SHPHandle h = SHPCreate(p.string().c_str(), type);
  for (const Shape& s : shapes) {
    std::vector<double> x, y;
    for (auto [e, n] : s) x.push_back(e), y.push_back(n);
    SHPObject* o = SHPCreateSimpleObject(type, static_cast<int>(x.size()), x.data(), y.data(), nullptr);
    SHPWriteObject(h, -1, o);
    SHPDestroyObject(o);
  }
  SHPClose(h);
  return fs::path(p.string() + ".shp");
}

// A JPEG file's start: the markers up to the frame header of a width x height image.
fs::path writeJpeg(const TempDir& dir, const std::string& name, int width, int height) {
  const unsigned char head[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x0B, 0x08,
                                static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height & 255),
                                static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width & 255),
                                0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
  return dir.write(name, std::string(reinterpret_cast<const char*>(head), sizeof head));
}

TEST(ManualRoads, LengthAlongEachShapeWithoutTheJumpsBetweenThem) {
  LanguageScope swedish(langSwedish);
  TempDir dir;
  // Two shapes of 100 m each, 500 m apart.
  const fs::path two = writeShapes(dir, "two", SHPT_ARC,
                                   {{{500000, 6400000}, {500060, 6400080}}, {{500500, 6400000}, {500500, 6400100}}});
  TManualRoads r = loadManualRoads({two}, 1, "SWEREF99");
  EXPECT_TRUE(r.failures.empty());
  EXPECT_EQ(r.mismatch, "");
  EXPECT_DOUBLE_EQ(r.length, 200);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(manualRoadsLabel(r.length), "Manuellt uppgångna stickvägar:\n200 m");

  // Two files: the lengths add up; a file that cannot be opened and one of
  // polygons are reported, naming the file, and skipped.
  const fs::path polygons =
      writeShapes(dir, "polygons", SHPT_POLYGON, {{{500000, 6400000}, {500010, 6400000}, {500000, 6400010}}});
  const fs::path missing = dir.path / "missing.shp";
  r = loadManualRoads({missing, two, polygons, two}, 1, "SWEREF99");
  EXPECT_DOUBLE_EQ(r.length, 400);
  ASSERT_EQ(r.failures.size(), 2u);
  EXPECT_EQ(r.failures[0], "Motsvarande .shx-fil saknas! Ingen inläsning kan ske.\r" + missing.string());
  EXPECT_EQ(r.failures[1], "Programmet hanterar endast shapefiler med punkter eller linjer för tillfället.\r" +
                               polygons.string());
}

// A missing or damaged shape file is reported by the loader alone: shapelib's
// own complaints do not reach the standard error stream of the program.
TEST(ManualRoads, DamagedShapeFilesAreReportedWithoutShapelibNoise) {
  TempDir dir;
  const fs::path damaged = dir.path / "damaged.shp";
  std::ofstream(damaged, std::ios::binary) << std::string(100, '\x7f');
  std::ofstream(dir.path / "damaged.shx", std::ios::binary) << std::string(100, '\x7f');
  const fs::path missing = dir.path / "missing.shp";
  for (const fs::path& file : {damaged, missing}) {
    ::testing::internal::CaptureStderr();
    const TManualRoads roads = loadManualRoads({file}, 1, "SWEREF99");
    const TBoundaries boundaries = loadBoundaries(file, 1, "SWEREF99");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << file;
    EXPECT_EQ(roads.failures.size(), 1u) << file;
    EXPECT_FALSE(boundaries.message.empty()) << file;
  }
}

// An index must hold what its header claims before shapelib is given it:
// shapelib sets aside room for every claimed record first, so a hundred-byte
// index claiming hundreds of millions of records would cost gigabytes.
TEST(ManualRoads, AnIndexClaimingMoreThanItHoldsIsRefusedBeforeShapelibReadsIt) {
  LanguageScope english(langEnglish);
  TempDir dir;
  const fs::path whole = writeShapes(dir, "whole", SHPT_ARC, {{{500000, 6400000}, {500100, 6400000}}});
  std::ifstream in(fs::path(whole).replace_extension(".shx"), std::ios::binary);
  const std::string index((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(index.size(), 108u);  // the header and one record
  // The header's length, in 16-bit words, at bytes 24 to 27 (big-endian).
  const auto claiming = [&](std::uint32_t words) {
    std::string s = index;
    for (int i = 0; i < 4; ++i) s[24 + i] = static_cast<char>((words >> (8 * (3 - i))) & 0xFF);
    return s;
  };
  struct Case {
    const char* name;
    std::string index;  // empty: no index beside the shape file
    bool whole;
  };
  const std::vector<Case> cases = {
      {"exact", index, true},
      // Bytes past what the header claims are left unread.
      {"longer than it claims", index + std::string(8, '\0'), true},
      {"claims one record more", claiming(58), false},
      {"claims two thousand million records", claiming(0x7FFFFFFF), false},
      {"header cut short", index.substr(0, 60), false},
      {"no index", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("index ") + c.name;
    fs::copy_file(whole, dir.path / (name + ".shp"));
    if (!c.index.empty()) dir.write(name + ".shx", c.index);
    const fs::path file = dir.path / (name + ".shp");
    EXPECT_EQ(shapeIndexIsWhole(file), c.whole);
    const TManualRoads roads = loadManualRoads({file}, 1, "SWEREF99");
    const TBoundaries boundaries = loadBoundaries(file, 1, "SWEREF99");
    EXPECT_EQ(roads.failures.size(), c.whole ? 0u : 1u);
    EXPECT_EQ(roads.length, c.whole ? 100 : 0);
    // The whole file holds lines, which the boundary layer refuses for its type.
    EXPECT_EQ(boundaries.message,
              c.whole ? "Application only handles borders as a polygon layer." : "Shx-file is missing.");
  }
  // The upper-case index of a shape file written elsewhere is found too.
  fs::copy_file(whole, dir.path / "upper.shp");
  dir.write("upper.SHX", claiming(0x7FFFFFFF));
  EXPECT_FALSE(shapeIndexIsWhole(dir.path / "upper.shp"));
}

TEST(ManualRoads, ReferenceSystemsOfTheVertices) {
  TempDir dir;
  struct Case {
    const char* name;
    int type;
    std::vector<Shape> shapes;
    int SWEREF99;
    std::string mismatch;  // empty: loaded
  };
  const std::vector<Case> cases = {
      // Points (with or without z) are read, one run each.
      {"points", SHPT_POINT, {{{500000, 6400000}}, {{500010, 6400000}}}, 1, ""},
      {"pointsz", SHPT_POINTZ, {{{500000, 6400000}}}, 1, ""},
      // Degrees are projected into the object's system.
      {"degrees", SHPT_ARC, {{{15.0, 59.0}, {15.001, 59.0}}}, 1, ""},
      // RT 90 eastings for a SWEREF 99 TM object, and the other way round.
      {"rt90", SHPT_ARC, {{{1500000, 6400000}, {1500100, 6400000}}}, 1,
       "Stickvägarnas kooordinater i RT 90 matchar inte objektets koordinater som är i SWEREF 99 TM."},
      {"sweref", SHPT_ARC, {{{500000, 6400000}, {500100, 6400000}}}, 0,
       "Stickvägarnas kooordinater i SWEREF 99 TM matchar inte objektets koordinater som är i RT 90."},
  };
  LanguageScope swedish(langSwedish);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TManualRoads r = loadManualRoads({writeShapes(dir, c.name, c.type, c.shapes)}, c.SWEREF99, "SWEREF99");
    EXPECT_EQ(r.mismatch, c.mismatch);
    EXPECT_EQ(r.lines.empty(), !c.mismatch.empty());
  }
  // 0.001 degrees of longitude at 59 degrees north are about 57 m.
  const TManualRoads geo =
      loadManualRoads({writeShapes(dir, "geo", SHPT_ARC, {{{15.0, 59.0}, {15.001, 59.0}}})}, 1, "SWEREF99");
  EXPECT_NEAR(geo.length, 57.4, 0.5);
  EXPECT_GT(geo.lines[0][0].first, 100000);
  // Degrees that are no position on the earth refuse that file.
  const TManualRoads off =
      loadManualRoads({writeShapes(dir, "off", SHPT_ARC, {{{15.0, 95.0}, {15.0, 96.0}}})}, 1, "SWEREF99");
  EXPECT_EQ(off.failures.size(), 1u);
  EXPECT_TRUE(off.lines.empty());
}

TEST(ManualRoads, TheWorkspaceDrawsThemOnTheStripRoadMap) {
  LanguageScope english(langEnglish);
  TempDir dir;
  WorkspaceFixture f;
  auto w = f.workspace();
  w->SWEREF99 = 1;
  const fs::path two = writeShapes(dir, "two", SHPT_ARC,
                                   {{{500000, 6400000}, {500060, 6400080}}, {{500500, 6400000}, {500500, 6400100}}});
  w->BtnStickvagarClick({two});
  const TSeries& s = w->series[Layer::serManuellaStickvagar];
  EXPECT_EQ(s.view, "chartStickvagar");
  EXPECT_EQ(s.kind, SeriesKind::Line);
  ASSERT_EQ(s.items.size(), 2u);  // one segment per shape: no line across the jump
  EXPECT_EQ(s.items[0].colour, (RGB{255, 0, 255}));
  EXPECT_TRUE(s.active);
  EXPECT_TRUE(w->CbVisaGPSStickvagar && w->CbVisaGPSStickvagarEnabled && w->LblManSvVisible);
  EXPECT_EQ(w->LblManSv, "Manuall defined strip roads:\n200 m");
  w->CbVisaGPSStickvagarClick(false);
  EXPECT_FALSE(w->series[Layer::serManuellaStickvagar].active);
  EXPECT_FALSE(w->LblManSvVisible);

  // Reading again replaces the roads; roads in the other system leave none.
  const fs::path rt90 = writeShapes(dir, "rt90", SHPT_ARC, {{{1500000, 6400000}, {1500100, 6400000}}});
  w->BtnStickvagarClick({rt90});
  EXPECT_TRUE(w->series[Layer::serManuellaStickvagar].items.empty());
  EXPECT_EQ(w->manualRoadLength, 0);
  EXPECT_EQ(w->messages.back(),
            "Strip road coordinates in RT 90 does not match object coordinates in SWEREF 99 TM.");
  // Cancelling the dialog changes nothing.
  w->BtnStickvagarClick({two});
  w->BtnStickvagarClick({});
  EXPECT_EQ(w->series[Layer::serManuellaStickvagar].items.size(), 2u);
}

TEST(RememberedPath, WrittenAsUtf16WithAMarkAndReadBack) {
  TempDir dir;
  const fs::path image = dir.write("Kartbild öst.jpg", "x");
  ASSERT_EQ(writeRememberedPath(dir.path, TRememberedLayer::MapImage, image), "");
  std::ifstream in(dir.path / "kartbild.txt", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE", 2) + std::string(1, image.string()[0]) + std::string(1, '\0'));
  const TRememberedPath r = readRememberedPath(dir.path, TRememberedLayer::MapImage);
  EXPECT_EQ(r.status, TRememberedPath::Found);
  EXPECT_EQ(r.path, image);
  // Each layer has its own file; no folder remembers nothing.
  EXPECT_EQ(readRememberedPath(dir.path, TRememberedLayer::Boundaries).status, TRememberedPath::None);
  EXPECT_EQ(readRememberedPath({}, TRememberedLayer::MapImage).status, TRememberedPath::None);
  EXPECT_EQ(writeRememberedPath({}, TRememberedLayer::MapImage, image), "");
}

TEST(RememberedPath, ByteOrderIsDetectedAndGarbledFilesLoadNothing) {
  TempDir dir;
  const fs::path target = dir.write("granser.shp", "x");
  const std::string p = target.string();
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  for (char c : p + "\r\n") le += c, le += '\0', be += '\0', be += c;
  struct Case {
    const char* name;
    std::string bytes;
    TRememberedPath::Status status;
  };
  const std::vector<Case> cases = {
      {"utf16le", le, TRememberedPath::Found},
      {"utf16be", be, TRememberedPath::Found},
      {"utf8bom", "\xEF\xBB\xBF" + p + "\r\n", TRememberedPath::Found},
      {"plain", p, TRememberedPath::Found},
      {"gone", p + ".old", TRememberedPath::Gone},
      // Hostile or garbled: an odd UTF-16 byte count, a lone surrogate, a
      // second line, control characters, invalid UTF-8, an empty file.
      {"odd", le.substr(0, le.size() - 1), TRememberedPath::Unreadable},
      {"surrogate", std::string("\xFF\xFE\x00\xD8", 4), TRememberedPath::Unreadable},
      {"twoLines", p + "\n/etc/passwd\n", TRememberedPath::Unreadable},
      {"control", p + std::string(1, '\x1b') + "[2J", TRememberedPath::Unreadable},
      {"nul", std::string("\xFF\xFE\x00\x00", 4), TRememberedPath::Unreadable},
      {"latin1", "/tmp/\xF6st.shp", TRememberedPath::Unreadable},
      {"empty", "", TRememberedPath::Unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("granser.txt", c.bytes);
    const TRememberedPath r = readRememberedPath(dir.path, TRememberedLayer::Boundaries);
    EXPECT_EQ(r.status, c.status);
    if (c.status == TRememberedPath::Found) {
      EXPECT_EQ(r.path, target);
    }
    if (c.status == TRememberedPath::Unreadable) {
      EXPECT_EQ(r.reason.rfind((dir.path / "granser.txt").string() + ": ", 0), 0u) << r.reason;
    }
  }
  // A folder in the text file's place is no path either.
  fs::remove(dir.path / "granser.txt");
  fs::create_directory(dir.path / "granser.txt");
  EXPECT_EQ(readRememberedPath(dir.path, TRememberedLayer::Boundaries).status, TRememberedPath::Unreadable);
}

// A workspace of one object with its stems inside 500100..500300 east,
// 6400150..6400300 north, opened from a folder of its own.
struct FolderObject {
  TempDir dir;
  WorkspaceFixture f;
  std::unique_ptr<TChildForm> w = f.workspace();
  FolderObject() {
    w->SWEREF99 = 1;
    w->minX = 6400150, w->maxX = 6400300, w->minY = 500100, w->maxY = 500300;
    w->layerFolder = dir.path / "object";
    fs::create_directories(w->layerFolder);
  }
};

TEST(RememberedPath, MapImageAndBoundariesReloadFromTheObjectsFolder) {
  LanguageScope swedish(langSwedish);
  FolderObject o;
  const fs::path jpg = writeJpeg(o.dir, "map.jpg", 400, 400);
  o.dir.write("map.jgw", "1\n0\n0\n-1\n500000\n6400500\n");
  const fs::path shp = writeShapes(o.dir, "granser", SHPT_POLYGON,
                                   {{{500100, 6400150}, {500300, 6400150}, {500300, 6400300}, {500100, 6400150}}});
  ASSERT_TRUE(o.w->LoadMapImage(jpg));
  ASSERT_TRUE(o.w->LoadBoundaries(shp));
  EXPECT_TRUE(fs::exists(o.w->layerFolder / "kartbild.txt"));
  EXPECT_TRUE(fs::exists(o.w->layerFolder / "granser.txt"));

  // The corner layers of the three maps span the image: (C, F) and (C + width A, F - height E).
  for (const Layer name : {Layer::serCorner, Layer::serCorner2, Layer::SerCornerSv}) {
    SCOPED_TRACE(layerName(name));
    const TSeries& s = o.w->series[name];
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_FALSE(s.drawn);
    EXPECT_EQ(std::make_pair(s.items[0].x, s.items[0].y), std::make_pair(500000.0, 6400500.0));
    EXPECT_EQ(std::make_pair(s.items[1].x, s.items[1].y), std::make_pair(500400.0, 6400100.0));
  }
  EXPECT_EQ(o.w->series[Layer::serCorner].view, "");
  EXPECT_EQ(o.w->series[Layer::SerCornerSv].view, "chartStickvagar");

  // A new window of the same object reloads both with empty paths.
  FolderObject again;
  again.w->layerFolder = o.w->layerFolder;
  EXPECT_TRUE(again.w->LoadMapImage({}));
  EXPECT_EQ(again.w->mapIm.path, jpg);
  EXPECT_TRUE(again.w->LoadBoundaries({}));
  EXPECT_FALSE(again.w->series[boundaryLayer(0)].items.empty());
  EXPECT_TRUE(again.w->messages.empty());

  // Files removed since: said so, and the text files are deleted.
  fs::remove(jpg);
  fs::remove(shp);
  FolderObject third;
  third.w->layerFolder = o.w->layerFolder;
  EXPECT_FALSE(third.w->LoadMapImage({}));
  EXPECT_FALSE(third.w->LoadBoundaries({}));
  EXPECT_EQ(third.w->messages, (std::vector<std::string>{
                                   "Kartbilden har tagits bort från tidigare plats!",
                                   "Shapefilen innehållande objektsgränser har tagits bort från tidigare plats!"}));
  EXPECT_FALSE(fs::exists(o.w->layerFolder / "kartbild.txt"));
  EXPECT_FALSE(fs::exists(o.w->layerFolder / "granser.txt"));
  EXPECT_FALSE(third.w->mapIm.loaded());

  // An object opened without a folder remembers nothing and finds nothing.
  WorkspaceFixture f;
  auto loose = f.workspace();
  EXPECT_FALSE(loose->LoadMapImage({}));
  EXPECT_TRUE(loose->messages.empty());
}

// Opening a monitored object reloads its remembered map image before the
// files are read, and its boundaries and laser data after them.
TEST(RememberedPath, OpeningAMonitoredObjectReloadsItsLayers) {
  LanguageScope swedish(langSwedish);
  TempDir root;
  const fs::path object = root.path / "Objekt_17";
  fs::create_directories(object);
  // The object's stems lie near easting 265750, northing 6658845; the laser fixture covers them.
  fs::copy_file(testing::realHpr("HPR_V0300_TimberMaticH_020125_20210211.hpr"), object / "a.hpr");
  const fs::path jpg = writeJpeg(root, "karta.jpg", 100, 100);
  root.write("karta.jgw", "1\n0\n0\n-1\n265700\n6658900\n");
  const fs::path laser = root.copy(fs::path(QUORVIK_TEST_DATA) / "laser" / "laser_small.xml");
  ASSERT_EQ(writeRememberedPath(object, TRememberedLayer::MapImage, jpg), "");
  ASSERT_EQ(writeRememberedPath(object, TRememberedLayer::LaserData, laser), "");
  WorkspaceFixture f;
  auto w = f.workspace();
  w->OpenMonitored(root.path, "Objekt_17");
  ASSERT_FALSE(w->stems.empty());
  EXPECT_EQ(w->layerFolder, object);
  EXPECT_TRUE(w->mapIm.loaded());
  EXPECT_EQ(w->laserGrid.size(), 4u);
  EXPECT_TRUE(w->controls.CBAnvLaser);
  const auto messages = testing::withoutSpeciesGroupMessages(w->messages);
  EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST(RememberedPath, AGarbledTextFileIsReportedAndLoadsNothing) {
  LanguageScope swedish(langSwedish);
  FolderObject o;
  o.dir.write("object/kartbild.txt", std::string("\xFF\xFE\x00\xD8", 4));
  EXPECT_FALSE(o.w->LoadMapImage({}));
  EXPECT_FALSE(o.w->mapIm.loaded());
  ASSERT_EQ(o.w->messages.size(), 1u);
  EXPECT_NE(o.w->messages[0].find("kartbild.txt"), std::string::npos);
}

TEST(SvgMap, TheMapImageLiesUnderTheLayersPlacedByItsWorldFile) {
  TSeriesSet set;
  TSeries& stems = set[Layer::serAreal];
  stems.active = true;
  stems.items.push_back({500100, 6400200, 0, 0, {0, 0, 255}, ""});
  TSeries& corner = set[Layer::serCorner];
  corner.active = true;
  corner.drawn = false;
  corner.items = {{500000, 6400500, 0, 0, {}, ""}, {500400, 6400100, 0, 0, {}, ""}};
  SvgMapOptions o;
  o.width = 440;  // 20 pixels of margin on each side: one pixel per metre
  SvgBackgroundImage im;
  im.jpeg = "\xFF\xD8\xFF\xD9";
  im.width = 200, im.height = 400;
  im.a = 2, im.e = -1, im.c = 500000, im.f = 6400500;
  o.background = im;
  const std::string svg = renderSvgMap(set, o);
  // The corners span the map but are not drawn; the image is a base64 data
  // URI, its upper-left pixel at the map's upper-left corner, 2 m per pixel east, 1 m south.
  EXPECT_EQ(svg.find("<g id=\"serCorner\""), std::string::npos);
  EXPECT_NE(svg.find("href=\"data:image/jpeg;base64,/9j/2Q==\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("transform=\"matrix(2 0 0 1 20.00 40.00)\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<image width=\"200\" height=\"400\""), std::string::npos);
  EXPECT_NE(svg.find("clip-path=\"url(#mapArea)\""), std::string::npos);
  // The image comes before (under) the stems, which lie at pixel (120, 340).
  EXPECT_LT(svg.find("<image"), svg.find("<g id=\"serAreal\""));
  EXPECT_NE(svg.find("cx=\"120.00\" cy=\"340.00\""), std::string::npos);
}

}  // namespace
}  // namespace quorvik
