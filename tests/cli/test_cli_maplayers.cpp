// The command's map layers from files: laser data, manually walked strip
// roads and the map image under the SVG map.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <shapefil.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "run_process.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using testing::runProcess;

struct Folder {
  fs::path path;
  Folder() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("quorvik-cli-layers-" + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path copy(const fs::path& from) const {
    const fs::path to = path / from.filename();
    fs::copy_file(from, to);
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
    return to;
  }
  fs::path hpr(const std::string& name) const { return copy(fs::path(QUORVIK_TEST_DATA) / "hpr" / name); }
  fs::path write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
    return path / name;
  }
};

// The object of this file has its stems at eastings 265742..265761 and
// northings 6658836..6658852; the laser fixture covers it.
const char* const coveredObject = "HPR_V0300_TimberMaticH_020125_20210211.hpr";
const char* const farObject = "HPR_V0201_MaxiXplorer_0310_20170309.hpr";

rapidjson::Document report(const fs::path& json) {
  std::ifstream in(json);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  rapidjson::Document d;
  d.Parse(text.c_str());
  return d;
}

TEST(CommandMapLayers, LaserDataCoveringTheObjectIsLoadedAndOneThatDoesNotIsSaidSo) {
  Folder f;
  const fs::path laser = f.copy(fs::path(QUORVIK_TEST_DATA) / "laser" / "laser_small.xml");
  struct Case {
    const char* object;
    int status;
    int cells;
    const char* inErr;
  };
  const Case cases[] = {
      {coveredObject, 0, 4, ""},
      {farObject, 1, 0, "Laserdata täcker inte hela avverkningen. Inget lager laddas."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    const fs::path json = f.path / (std::string(c.object) + ".json");
    const auto r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--laser", laser.string(), "--json", json.string(),
                                            f.hpr(c.object).string()});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    const rapidjson::Document d = report(json);
    ASSERT_TRUE(d.IsObject());
    const auto& laserReport = d["mapLayers"]["laser"];
    EXPECT_EQ(laserReport["cells"].GetInt(), c.cells);
    EXPECT_EQ(laserReport["CBAnvLaser"].GetBool(), c.cells > 0);
    EXPECT_EQ(laserReport["CBVisaLaser"].GetBool(), c.cells > 0);
  }
  // A file that is no Forestand document is named on standard error.
  const fs::path broken = f.write("broken.xml", "<nothing");
  const auto r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--laser", broken.string(), f.hpr(coveredObject).string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(broken.string()), std::string::npos) << r.err;
}

TEST(CommandMapLayers, ManualRoadsGiveTheirLengthAndAMissingFileIsReported) {
  Folder f;
  // Two walked roads of 100 m each (a 60-80-100 triangle's side and a straight one).
  const fs::path base = f.path / "roads";
  SHPHandle h = SHPCreate(base.string().c_str(), SHPT_ARC);
  const std::vector<std::vector<double>> xs = {{265700, 265760}, {265800, 265800}}, ys = {{6658800, 6658880},
                                                                                        {6658800, 6658900}};
  for (std::size_t k = 0; k < xs.size(); ++k) {
    SHPObject* o = SHPCreateSimpleObject(SHPT_ARC, 2, xs[k].data(), ys[k].data(), nullptr);
    SHPWriteObject(h, -1, o);
    SHPDestroyObject(o);
  }
  SHPClose(h);
  const fs::path json = f.path / "r.json";
  auto r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--lang", "en", "--manual-roads", base.string() + ".shp",
                                    "--json", json.string(), f.hpr(coveredObject).string()});
  EXPECT_EQ(r.status, 0) << r.err;
  rapidjson::Document d = report(json);
  ASSERT_TRUE(d.IsObject());
  EXPECT_DOUBLE_EQ(d["mapLayers"]["manualRoads"]["length"].GetDouble(), 200);
  EXPECT_STREQ(d["mapLayers"]["manualRoads"]["LblManSv"].GetString(), "Manuall defined strip roads:\n200 m");

  // Repeated: a file that cannot be opened is reported, the others still count.
  r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--manual-roads", (f.path / "none.shp").string(),
                               "--manual-roads", base.string() + ".shp", "--json", json.string(),
                               f.hpr(coveredObject).string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Motsvarande .shx-fil saknas! Ingen inläsning kan ske."), std::string::npos) << r.err;
  d = report(json);
  EXPECT_DOUBLE_EQ(d["mapLayers"]["manualRoads"]["length"].GetDouble(), 200);

  // Usage: the option needs a file.
  r = runProcess(QUORVIK_EXE, {"analyse", "--manual-roads"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--manual-roads needs a value"), std::string::npos);
}

TEST(CommandMapLayers, TheMapImageIsEmbeddedUnderTheSvgMap) {
  Folder f;
  // The frame header of a 100 x 100 JPEG, placed at 1 m per pixel from (265700, 6658900).
  const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x0B,
                                0x08, 0x00, 0x64, 0x00, 0x64, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
  const fs::path image = f.write("karta.jpg", std::string(reinterpret_cast<const char*>(jpeg), sizeof jpeg));
  f.write("karta.jgw", "1\n0\n0\n-1\n265700\n6658900\n");
  const fs::path svg = f.path / "map.svg";
  const auto r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--map-image", image.string(), "--map", svg.string(),
                                          f.hpr(coveredObject).string()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::ifstream in(svg);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The map spans the image (its corners), so its upper-left pixel lies at
  // the map's upper-left corner; the image lies under the stems.
  EXPECT_NE(text.find("<image width=\"100\" height=\"100\""), std::string::npos);
  EXPECT_NE(text.find("href=\"data:image/jpeg;base64,/9j/4AAE"), std::string::npos);
  EXPECT_NE(text.find("transform=\"matrix(9.6 0 0 9.6 20.00 40.00)\""), std::string::npos) << text.substr(0, 2000);
  EXPECT_LT(text.find("<image"), text.find("<g id=\"serAreal\""));
}

}  // namespace
}  // namespace quorvik
