// Map layers from files: the map image's world file and coverage, and the
// object boundaries of a polygon shapefile in the object's system or not.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/language.h"
#include "layers/maplayerfiles.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;

class MapLayerFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLanguageCode(langSwedish);
    dir_ = fs::temp_directory_path() / ("quorvik_maplayers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A JPEG file's start: the markers up to the frame header of a width x height image.
  fs::path writeJpeg(const std::string& name, int width, int height) {
    const fs::path p = dir_ / name;
    std::ofstream out(p, std::ios::binary);
    const unsigned char head[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x0B, 0x08,
                                  static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height & 255),
                                  static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width & 255),
                                  0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    return p;
  }
  void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

  // A polygon shapefile of one ring.
  fs::path writePolygon(const std::string& name, std::vector<double> x, std::vector<double> y, int type = SHPT_POLYGON) {
    const fs::path p = dir_ / name;
    SHPHandle h = SHPCreate(p.string().c_str(), type);
    SHPObject* o = SHPCreateSimpleObject(type, static_cast<int>(x.size()), x.data(), y.data(), nullptr);
    SHPWriteObject(h, -1, o);
    SHPDestroyObject(o);
    SHPClose(h);
    return p;
  }

  fs::path dir_;
};

TEST_F(MapLayerFilesTest, JpegSizeComesFromTheFrameHeader) {
  EXPECT_EQ(jpegSize(writeJpeg("a.jpg", 640, 480)), (std::pair<int, int>{640, 480}));
  writeText(dir_ / "b.jpg", "not an image");
  EXPECT_FALSE(jpegSize(dir_ / "b.jpg"));
  EXPECT_FALSE(jpegSize(dir_ / "missing.jpg"));
}

TEST_F(MapLayerFilesTest, MapImageIsCheckedAgainstTheObject) {
  const TLayerObject sweref{1, 6400150, 6400300, 500100, 500300};
  struct Case {
    const char* name;
    std::string world;  // empty: no world file
    std::string message;
  };
  const Case cases[] = {
      {"nojgw", "", "Tillhörande jgw-fil saknas för aktuell kartbild."},
      // A negative line 4 (north up) gives a positive yScale; the image covers the stems.
      {"ok", "1\n0\n0\n-1\n500000\n6400500\n", ""},
      // A decimal comma is read as a point.
      {"comma", "1,0\n0\n0\n-1,0\n500000,5\n6400500\n", ""},
      // An RT 90 corner for a SWEREF 99 TM object.
      {"rt90", "1\n0\n0\n-1\n1500000\n6400500\n",
       "Kartbildens kooordinater i RT 90 matchar inte objektets koordinater som är i SWEREF 99 TM."},
      // The image ends at easting 500200: the stems beyond it are not on the map.
      {"small", "0.5\n0\n0\n-0.5\n500000\n6400500\n", "Avverkningen ligger inte på kartan. Ingen kartbild laddas."},
      {"broken", "1\nx\n0\n-1\n500000\n6400500\n", "line 2 is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path jpg = writeJpeg(std::string(c.name) + ".jpg", 400, 400);
    if (!c.world.empty()) writeText(worldFilePath(jpg), c.world);
    TMapImage image;
    image.width = 7;  // what was loaded before stays on failure
    const std::string message = loadMapImage(jpg, sweref, true, image);
    if (c.message.empty()) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(image.width, 400);
      EXPECT_GT(image.yScale, 0);
      EXPECT_EQ(image.upperRT90X, 6400500);
    } else {
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      EXPECT_EQ(image.width, 7);
    }
  }
}

// The world file alone: its six numbers, or what keeps it from being read,
// with the world read before left as it was.
TEST_F(MapLayerFilesTest, WorldFileIsReadOrRefusedWithItsStatus) {
  struct Case {
    const char* name;
    std::string text;  // empty: no file
    FileStatus status;
    std::string reason;  // after the file's path
  };
  const Case cases[] = {
      {"ok", "2\n0\n0\n-2\n500000\n6400500\n", FileStatus::Ok, ""},
      {"comma", "2,0\n0\n0\n-2\n500000,0\n6400500\n", FileStatus::Ok, ""},
      {"missing", "", FileStatus::Unreadable, ""},
      {"short", "2\n0\n0\n-2\n500000\n", FileStatus::Malformed, ": line 6 is missing"},
      {"text", "2\n0\nzero\n-2\n500000\n6400500\n", FileStatus::Malformed, ": line 3 is not a number"},
      {"infinite", "1e999\n0\n0\n-2\n500000\n6400500\n", FileStatus::Malformed, ": line 1 is not a number"},
      {"no size", "0\n0\n0\n-2\n500000\n6400500\n", FileStatus::Malformed, ": the pixels have no size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / (std::string(c.name) + ".jgw");
    if (!c.text.empty()) writeText(path, c.text);
    TWorldFile world;
    world.C = 7;  // what was read before stays on failure
    const FileResult read = readWorldFile(path, world);
    EXPECT_EQ(read.status, c.status) << read.reason;
    if (c.status == FileStatus::Ok) {
      EXPECT_EQ(read.reason, "");
      EXPECT_EQ(world.A, 2);
      EXPECT_EQ(world.E, -2);
      EXPECT_EQ(world.C, 500000);
      EXPECT_EQ(world.F, 6400500);
      continue;
    }
    EXPECT_EQ(world.C, 7);
    EXPECT_NE(read.reason.find(path.string()), std::string::npos) << read.reason;
    if (!c.reason.empty()) {
      EXPECT_EQ(read.reason, path.string() + c.reason);
    }
  }
}

TEST_F(MapLayerFilesTest, RotationTermsPlaceTheImageTurned) {
  // A 100 x 100 image turned by 90 degrees: pixel columns run south, rows run west.
  const fs::path jpg = writeJpeg("turned.jpg", 100, 100);
  writeText(worldFilePath(jpg), "0\n-1\n-1\n0\n500400\n6400400\n");
  TMapImage image;
  const TLayerObject object{1, 6400320, 6400380, 500320, 500380};
  ASSERT_EQ(loadMapImage(jpg, object, true, image), "");
  EXPECT_TRUE(image.placement.rotated());
  EXPECT_DOUBLE_EQ(image.minEasting(), 500300);
  EXPECT_DOUBLE_EQ(image.maxEasting(), 500400);
  EXPECT_DOUBLE_EQ(image.minNorthing(), 6400300);
  EXPECT_DOUBLE_EQ(image.maxNorthing(), 6400400);
}

TEST_F(MapLayerFilesTest, FitMapBackgroundCropsToTheAxisRanges) {
  TMapImage image;
  image.width = image.height = 1000;
  image.xScale = 2, image.yScale = 2, image.upperRT90Y = 500000, image.upperRT90X = 6402000;
  const TPixelRect r = fitMapBackground(image, 500100, 500300, 6401000, 6401500);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.right, 150);
  EXPECT_EQ(r.top, 250);
  EXPECT_EQ(r.bottom, 500);
}

TEST_F(MapLayerFilesTest, BoundariesInTheObjectsSystemOrProjectedFromDegrees) {
  // Projected SWEREF 99 TM coordinates: taken as they are.
  const fs::path own = writePolygon("own", {500000, 500100, 500100, 500000}, {6400000, 6400000, 6400100, 6400000});
  TBoundaries b = loadBoundaries(own, 1, "SWEREF99");
  ASSERT_TRUE(b.loaded()) << b.message;
  ASSERT_EQ(b.lines.size(), 1u);
  EXPECT_EQ(b.lines[0].size(), 4u);
  EXPECT_EQ(b.lines[0][1], (std::pair<double, double>{500100, 6400000}));

  // Degrees (WGS 84): projected into the object's system.
  const fs::path geo = writePolygon("geo", {15.0, 15.01, 15.01, 15.0}, {59.0, 59.0, 59.01, 59.0});
  b = loadBoundaries(geo, 1, "SWEREF99");
  ASSERT_TRUE(b.loaded()) << b.message;
  ASSERT_EQ(b.lines.size(), 1u);
  EXPECT_NEAR(b.lines[0][0].first, 500000, 1);  // 15 degrees east is the SWEREF 99 TM central meridian
  EXPECT_GT(b.lines[0][0].second, 6500000);

  // RT 90 coordinates for a SWEREF 99 TM object: refused, naming the system found.
  const fs::path rt90 = writePolygon("rt90", {1500000, 1500100, 1500000}, {6400000, 6400000, 6400100});
  b = loadBoundaries(rt90, 1, "SWEREF99");
  EXPECT_FALSE(b.loaded());
  EXPECT_EQ(b.message,
            "Objektsgränsernas kooordinater i RT 90 matchar inte objektets koordinater som är i SWEREF 99 TM.");
  EXPECT_TRUE(b.lines.empty());

  // Degrees that are no place on the earth (a latitude of 200): refused, naming the file.
  const fs::path nowhere = writePolygon("nowhere", {15.0, 15.01, 15.0}, {59.0, 200.0, 59.0});
  b = loadBoundaries(nowhere, 1, "SWEREF99");
  EXPECT_FALSE(b.loaded());
  EXPECT_TRUE(b.lines.empty());
  EXPECT_NE(b.message.find("nowhere"), std::string::npos) << b.message;
  EXPECT_NE(b.message.find("inte positioner på jorden"), std::string::npos) << b.message;

  // Lines instead of polygons, and a missing file.
  const fs::path arc = writePolygon("arc", {500000, 500100}, {6400000, 6400000}, SHPT_ARC);
  EXPECT_EQ(loadBoundaries(arc, 1, "SWEREF99").message, "Programmet hanterar endast gränser som polygonlager.");
  EXPECT_EQ(loadBoundaries(dir_ / "missing", 1, "SWEREF99").message,
            "Motsvarande .shx-fil saknas! Ingen inläsning kan ske.");
}

}  // namespace
}  // namespace quorvik
