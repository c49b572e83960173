// The shapefile exports read back by GDAL's ogrinfo, an independent reader:
// field names, types and widths, the values of each square's record, the
// square polygons and strip road lines, the feature counts and the reference
// system of the projection file; and the messages, the folder rules and the
// failures of the two exports.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "cli/run_process.h"
#include "export/shape/shapeexport.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using testing::LanguageScope;
using testing::TempDir;

constexpr int N0 = 6600000, E0 = 500000;  // the grid's lower-left corner: northing, easting

// ---- ogrinfo ----

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && fs::exists(fs::path(dir) / name)) return (fs::path(dir) / name).string();
  return {};
}

const std::string& ogrinfoPath() {
  static const std::string p = findProgram("ogrinfo");
  return p;
}

#define REQUIRE_OGRINFO()                                                    \
  do {                                                                       \
    if (ogrinfoPath().empty()) GTEST_SKIP() << "GDAL's ogrinfo is not installed"; \
  } while (false)

std::string ogrinfo(const std::vector<std::string>& args) {
  auto r = testing::runProcess(ogrinfoPath(), args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

struct FieldInfo {
  std::string type;   // "String", "Integer", "Real"
  std::string width;  // "14.0", "4.2"
};

struct OgrLayer {
  std::string geometry;
  int featureCount = -1;
  std::string srs;  // the layer's reference system as ogrinfo prints it
  std::vector<std::pair<std::string, FieldInfo>> fields;
  std::vector<std::map<std::string, std::string>> features;  // name -> value, "(null)" when empty
  std::vector<std::string> geometries;                      // WKT of each feature
};

std::string trimmed(std::string s) {
  const auto b = s.find_first_not_of(" \r");
  const auto e = s.find_last_not_of(" \r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A field line of ogrinfo's layer summary: "NAME: Type (width.decimals)".
std::optional<std::pair<std::string, FieldInfo>> fieldLine(const std::string& line) {
  const auto open = line.rfind(" (");
  const auto colon = line.rfind(": ", open);
  if (open == std::string::npos || colon == std::string::npos || line.back() != ')' || line[0] == ' ') return {};
  const std::string type = line.substr(colon + 2, open - colon - 2);
  const std::string width = line.substr(open + 2, line.size() - open - 3);
  const bool knownType = type == "String" || type == "Integer" || type == "Integer64" || type == "Real" || type == "Date";
  if (!knownType || width.find_first_not_of("0123456789.") != std::string::npos) return {};
  return std::make_pair(line.substr(0, colon), FieldInfo{type, width});
}

// Every layer of a shapefile, or of all shapefiles in a folder, by name:
// its summary and every feature, from one run of ogrinfo.
std::map<std::string, OgrLayer> readLayers(const fs::path& path) {
  std::map<std::string, OgrLayer> layers;
  OgrLayer dummy;
  OgrLayer* current = &dummy;
  std::stringstream text(ogrinfo({"-ro", "-al", path.string()}));
  bool inSrs = false;
  for (std::string line; std::getline(text, line);) {
    OgrLayer& l = *current;
    if (line.rfind("Layer name: ", 0) == 0) {
      inSrs = false;
      current = &layers[trimmed(line.substr(12))];
    } else if (line.rfind("OGRFeature(", 0) == 0) {
      inSrs = false;
      l.features.emplace_back();
    } else if (!l.features.empty()) {
      const std::string t = trimmed(line);
      if (auto eq = t.find(" = "); eq != std::string::npos) {
        l.features.back()[t.substr(0, t.find(" ("))] = t.substr(eq + 3);
      } else if (t.rfind("POLYGON", 0) == 0 || t.rfind("LINESTRING", 0) == 0) {
        l.geometries.push_back(t);
      }
    } else if (auto field = fieldLine(line)) {
      inSrs = false;
      l.fields.push_back(*field);
    } else if (line.rfind("Geometry: ", 0) == 0) {
      l.geometry = line.substr(10);
    } else if (line.rfind("Feature Count: ", 0) == 0) {
      l.featureCount = std::stoi(line.substr(15));
    } else if (line.rfind("Layer SRS WKT:", 0) == 0) {
      inSrs = true;
    } else if (line.rfind("Data axis to CRS axis mapping", 0) == 0) {
      inSrs = false;
    } else if (inSrs) {
      l.srs += line + "\n";
    }
  }
  return layers;
}

OgrLayer readLayer(const fs::path& shp) {
  auto layers = readLayers(shp);
  EXPECT_EQ(layers.size(), 1u) << shp;
  return layers.empty() ? OgrLayer{} : layers.begin()->second;
}

// The coordinates of a WKT geometry, in order.
std::vector<std::pair<double, double>> vertices(const std::string& wkt) {
  std::string s = wkt.substr(wkt.find('('));
  for (char& c : s)
    if (c == '(' || c == ')' || c == ',') c = ' ';
  std::stringstream in(s);
  std::vector<std::pair<double, double>> v;
  for (double x, y; in >> x >> y;) v.emplace_back(x, y);
  return v;
}

// The areas GDAL computes for the layer's polygons.
std::vector<double> polygonAreas(const fs::path& shp) {
  const std::string layer = shp.stem().string();
  std::stringstream out(
      ogrinfo({"-ro", "-q", shp.string(), "-sql", "SELECT OGR_GEOM_AREA AS a FROM \"" + layer + "\""}));
  std::vector<double> areas;
  for (std::string line; std::getline(out, line);)
    if (auto p = line.find("a (Real) = "); p != std::string::npos) areas.push_back(std::stod(line.substr(p + 11)));
  return areas;
}

// ---- the workspace ----

// Two clusters of 13 m squares: cluster 0 with one calculation area whose
// prognosis succeeded; cluster 1 with one whose prognosis failed and one
// emptied by merging; then the summary cluster.
class ShapeExport : public ::testing::Test {
 protected:
  LanguageScope swedish{langSwedish};
  testing::WorkspaceFixture fx;
  std::unique_ptr<TChildForm> w = fx.workspace();
  TempDir out;

  void SetUp() override {
    w->SWEREF99 = 1;
    w->areaGrid.setSquareSize(13);
    w->areaGrid.setOrigin(E0, N0);
    w->voStrList = {"123456", "7890"};
    w->texts.LblEdShpName = "objekt";
    w->kvarPrognoser = true;
    w->areaGrid.assign(3, 2);
    square(0, 0, 1.0, 0, 0, 14.6, "T24", 5);
    square(0, 1, 0.5, 0, 0, 15.5, "T26", 3);
    square(1, 0, 0.0, 0, 0, 0, "", 0);     // nothing harvested: not exported
    square(1, 1, 0.25, 0, -1, 9, "", 1);   // outside every calculation area: not exported
    square(2, 0, 0.125, 1, 0, 12.5, "G22", 2);
    square(2, 1, 1.0, 1, 1, 13, "G23", 4);

    w->clusters.resize(3);
    auto& a = w->clusters[0].subClusters.emplace_back();
    a.area = 0.5;
    a.OH = 14.9;
    a.successful = true;
    a.gStyrka = 0.35;
    auto& u = a.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses];
    u = {300, 4.5, 25, 16.04, 182.5, 30};  // removal: stems, m2, m3sub, HGV m, DGV mm, m3sk
    auto& k = a.trslKvarArr[0];
    k = {600, 10.5, 70, 17.25, 195.5, 80};  // remaining stand
    a.TGLUtt = "62 - 30 - 8 - 0 - 0";
    a.TGLKvar = "50 - 40 - 10 - 0 - 0";
    auto& b = w->clusters[1].subClusters.emplace_back();
    b.area = 0.6;
    b.OH = 12.5;
    b.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses] = {120, 1.2, 6, 11.0, 110, 7};
    b.TGLUtt = "0 - 100 - 0 - 0 - 0";
    w->clusters[1].subClusters.emplace_back();  // merged away: area 0
    w->clusters[2].subClusters.emplace_back().area = 1.1;
  }

  void square(int i, int j, double area, int cluster, int sub, double oh, const char* si, int antal) {
    auto& s = w->areaGrid.at(i, j);
    s.area = area;
    s.clusterIndex = cluster;
    s.subClusterIndex = sub;
    s.OH = oh;
    s.SIstr = si;
    s.antal = antal;
  }

  fs::path calcAreaShp(const std::string& name = "objekt") const { return out.path / name / (name + ".shp"); }

  // Three strip road segments, easting then northing.
  void roads() {
    auto& s = w->series[Layer::serStickvagar];
    s.kind = SeriesKind::Arrow;
    s.items = {{E0 + 1, N0 + 2, E0 + 21, N0 + 2, {}, "0"},
               {E0 + 21, N0 + 2, E0 + 35, N0 + 16, {}, "1"},
               {E0 + 35, N0 + 16, E0 + 35, N0 + 40, {}, "1"}};
  }
};

// ---- the calculation areas ----

TEST_F(ShapeExport, SwedishTableFieldsAndPolygons) {
  REQUIRE_OGRINFO();
  const auto r = w->BtnExporteraPrognosdataClick(out.path);
  ASSERT_TRUE(r.written) << r.failure;
  EXPECT_EQ(r.basePath, out.path / "objekt" / "objekt");
  EXPECT_TRUE(w->Label35Visible);
  EXPECT_TRUE(w->messages.empty());
  for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) EXPECT_TRUE(fs::exists(out.path / "objekt" / (std::string("objekt") + ext))) << ext;

  const OgrLayer l = readLayer(calcAreaShp());
  EXPECT_EQ(l.geometry, "Polygon");
  EXPECT_EQ(l.featureCount, 4);
  // Name, type, width: the declared widths, wider where the values need it
  // (the species mixes; a share to 0.001 and an area to 0.001 ha need five characters).
  const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
      {"VO-NUMMER", "String", "14.0"},  {"DELOMRADE", "Integer", "2.0"},  {"BERAKNYTA", "Integer", "4.0"},
      {"OH_RUTA", "Integer", "2.0"},    {"SI_RUTA", "String", "3.0"},     {"OH_BER-YTA", "Integer", "2.0"},
      {"AREAL", "Real", "4.2"},         {"LYCKAD", "Integer", "1.0"},     {"G-STYRKA", "Integer", "2.0"},
      {"ST_UTT_HA", "Integer", "4.0"},  {"ST_EFTE_HA", "Integer", "4.0"}, {"M3FU_UT_HA", "Real", "5.1"},
      {"M3FU_EF_HA", "Real", "5.1"},    {"M3SK_UT_HA", "Real", "5.1"},    {"M3SK_EF_HA", "Real", "5.1"},
      {"GY_UTT_HA", "Real", "4.1"},     {"GY_EFTE_HA", "Real", "4.1"},    {"DGV_UTT", "Integer", "3.0"},
      {"DGV_EFTER", "Integer", "3.0"},  {"HGV_UTT", "Real", "4.1"},       {"HGV_EFTER", "Real", "4.1"},
      {"TGL_UTT", "String", "19.0"},    {"TGL_EFTER", "String", "20.0"},  {"ANTAL_RUTA", "Integer", "4.0"},
      {"AREAL_ANDE", "Real", "5.3"},    {"AREAL_RUTA", "Real", "5.3"}};
  ASSERT_EQ(l.fields.size(), expected.size());
  for (size_t f = 0; f < expected.size(); ++f) {
    EXPECT_EQ(l.fields[f].first, std::get<0>(expected[f])) << f;
    EXPECT_EQ(l.fields[f].second.type, std::get<1>(expected[f])) << f;
    EXPECT_EQ(l.fields[f].second.width, std::get<2>(expected[f])) << f;
  }
  EXPECT_NE(l.srs.find("ID[\"EPSG\",3006]"), std::string::npos) << l.srs;

  // Squares in grid order: (0,0), (0,1), (2,0), (2,1).
  ASSERT_EQ(l.features.size(), 4u);
  const auto& f0 = l.features[0];
  const std::map<std::string, std::string> first = {
      {"VO-NUMMER", "123456-7890"}, {"DELOMRADE", "1"},    {"BERAKNYTA", "1"},      {"OH_RUTA", "15"},
      {"SI_RUTA", "T24"},           {"OH_BER-YTA", "15"},  {"AREAL", "0.50"},        {"LYCKAD", "1"},
      {"G-STYRKA", "35"},           {"ST_UTT_HA", "600"},  {"ST_EFTE_HA", "1200"},  {"M3FU_UT_HA", "50.0"},
      {"M3FU_EF_HA", "140.0"},        {"M3SK_UT_HA", "60.0"},  {"M3SK_EF_HA", "160.0"},   {"GY_UTT_HA", "9.0"},
      {"GY_EFTE_HA", "21.0"},         {"DGV_UTT", "182"},    {"DGV_EFTER", "196"},    {"HGV_UTT", "16.0"},
      {"HGV_EFTER", "17.2"},        {"TGL_UTT", "62 - 30 - 8 - 0 - 0"},            {"TGL_EFTER", "50 - 40 - 10 - 0 - 0"},
      {"ANTAL_RUTA", "5"},          {"AREAL_ANDE", "1.000"},   {"AREAL_RUTA", "0.017"}};
  for (const auto& [name, value] : first) EXPECT_EQ(f0.at(name), value) << name;
  EXPECT_EQ(l.features[1].at("OH_RUTA"), "16");  // 15.5 to the even 16
  EXPECT_EQ(l.features[1].at("AREAL_ANDE"), "0.500");
  EXPECT_EQ(l.features[1].at("AREAL_RUTA"), "0.008");  // 0.00845 ha

  // A failed prognosis: the removal only.
  const auto& f2 = l.features[2];
  EXPECT_EQ(f2.at("DELOMRADE"), "2");
  EXPECT_EQ(f2.at("LYCKAD"), "0");
  EXPECT_EQ(f2.at("ST_UTT_HA"), "200");
  EXPECT_EQ(f2.at("AREAL_ANDE"), "0.125");
  for (const char* empty : {"G-STYRKA", "ST_EFTE_HA", "M3FU_EF_HA", "M3SK_EF_HA", "GY_EFTE_HA", "DGV_EFTER", "HGV_EFTER"})
    EXPECT_EQ(f2.at(empty), "(null)") << empty;
  EXPECT_EQ(f2.count("TGL_EFTER") ? f2.at("TGL_EFTER") : "(null)", "(null)");
  // A square of an emptied calculation area keeps an empty record.
  for (const auto& [name, value] : l.features[3]) EXPECT_EQ(value, "(null)") << name;

  // Every polygon is its square, closed, of gridSize squared.
  ASSERT_EQ(l.geometries.size(), 4u);
  const std::vector<std::pair<int, int>> cells = {{0, 0}, {0, 1}, {2, 0}, {2, 1}};
  for (size_t n = 0; n < cells.size(); ++n) {
    const auto v = vertices(l.geometries[n]);
    ASSERT_EQ(v.size(), 5u);
    const double x0 = E0 + 13.0 * cells[n].first, y0 = N0 + 13.0 * cells[n].second;
    EXPECT_EQ(v.front(), v.back());
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    for (auto [x, y] : v) minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    EXPECT_EQ(minX, x0);
    EXPECT_EQ(maxX, x0 + 13);
    EXPECT_EQ(minY, y0);
    EXPECT_EQ(maxY, y0 + 13);
  }
  const auto areas = polygonAreas(calcAreaShp());
  ASSERT_EQ(areas.size(), 4u);
  for (double a : areas) EXPECT_DOUBLE_EQ(a, 169.0);
}

TEST_F(ShapeExport, EnglishNamesWidthsAndOwnBasalArea) {
  REQUIRE_OGRINFO();
  LanguageScope english(langEnglish);
  w->controls.CBAnvandEgenGy = true;  // own basal area 30 m2/ha before the thinning
  w->controls.LblEdEgenGy = "30";
  ASSERT_TRUE(w->BtnExporteraPrognosdataClick(out.path).written);
  const OgrLayer l = readLayer(calcAreaShp());
  std::vector<std::string> names;
  for (const auto& [name, info] : l.fields) names.push_back(name);
  // dBASE keeps ten characters of a name; the second cut "SpeciesDis" is told apart.
  const std::vector<std::string> expected = {
      "ContractNo", "SubArea",    "Calculatio", "DomH_Quadr", "SI_Quadrat", "DomH_Area",  "Area",
      "Success",    "Thinning_I", "Stems_Extr", "Stems_Rema", "m3sub_Extr", "m3sub_Rema", "m3sk_Extra",
      "m3sk_Remai", "BA_Extract", "BA_Remain_", "Dbw_Extrac", "Dbw_Remain", "Hbw_Extrac", "Hbw_Remain",
      "SpeciesDis", "SpeciesD_1", "NUMBER_Qua", "AREA_Propo", "AREA_Quadr"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(l.fields.back().second.type, "Real");
  EXPECT_EQ(l.fields.back().second.width, "6.4");
  ASSERT_EQ(l.features.size(), 4u);
  const auto& f = l.features[0];
  EXPECT_EQ(f.at("AREA_Quadr"), "0.0169");
  // 9 m2/ha removed of 30: grade 30 %, 21 m2/ha left; the prognosis figures stay empty.
  EXPECT_EQ(f.at("Thinning_I"), "30");
  EXPECT_EQ(f.at("BA_Remain_"), "21.0");
  for (const char* empty : {"Stems_Rema", "m3sub_Rema", "m3sk_Remai", "Dbw_Remain", "Hbw_Remain"})
    EXPECT_EQ(f.at(empty), "(null)") << empty;
  // The area whose prognosis failed gets the own-basal-area figures too.
  EXPECT_EQ(l.features[2].at("Thinning_I"), "7");  // 2 m2/ha of 30
  EXPECT_EQ(l.features[2].at("BA_Remain_"), "28.0");
}

// The user's own basal area is a decimal number, with "." or ",".
TEST_F(ShapeExport, OwnBasalAreaWithDecimals) {
  REQUIRE_OGRINFO();
  LanguageScope english(langEnglish);
  struct Case {
    const char* own;
    const char* grade;
    const char* remaining;
  };
  // 9 m2/ha removed.
  const Case cases[] = {{"30", "30", "21.0"}, {"22.5", "40", "13.5"}, {"22,5", "40", "13.5"}};
  for (const Case& c : cases) {
    w->controls.CBAnvandEgenGy = true;
    w->controls.LblEdEgenGy = c.own;
    ASSERT_TRUE(w->BtnExporteraPrognosdataClick(out.path).written) << c.own;
    const OgrLayer l = readLayer(calcAreaShp());
    ASSERT_FALSE(l.features.empty());
    EXPECT_EQ(l.features[0].at("Thinning_I"), c.grade) << c.own;
    EXPECT_EQ(l.features[0].at("BA_Remain_"), c.remaining) << c.own;
  }
}

TEST_F(ShapeExport, ValuesWiderThanDeclaredAreKeptWhole) {
  REQUIRE_OGRINFO();
  w->voStrList = {"2024-000123", "2024-000456"};
  w->clusters[0].subClusters[0].gStyrka = 1.05;  // more than the declared two digits
  ASSERT_TRUE(w->BtnExporteraPrognosdataClick(out.path).written);
  const OgrLayer l = readLayer(calcAreaShp());
  EXPECT_EQ(l.features[0].at("VO-NUMMER"), "2024-000123-2024-000456");
  EXPECT_EQ(l.features[0].at("G-STYRKA"), "105");
  EXPECT_EQ(l.fields[0].second.width, "23.0");
  EXPECT_EQ(l.fields[8].second.width, "3.0");
}

TEST_F(ShapeExport, SquaresOutsideCalculationAreasGiveAnEmptyLayer) {
  REQUIRE_OGRINFO();
  for (auto& s : w->areaGrid.cells()) s.subClusterIndex = -1;
  ASSERT_TRUE(w->BtnExporteraPrognosdataClick(out.path).written);
  const OgrLayer l = readLayer(calcAreaShp());
  EXPECT_EQ(l.featureCount, 0);
  EXPECT_EQ(l.fields.size(), 26u);
}

TEST_F(ShapeExport, SecondExportReplacesTheFilesInTheFolder) {
  REQUIRE_OGRINFO();
  ASSERT_TRUE(w->BtnExporteraPrognosdataClick(out.path).written);
  w->areaGrid.at(2, 1).area = 0;
  w->areaGrid.at(2, 0).area = 0;
  ASSERT_TRUE(w->BtnExporteraPrognosdataClick(out.path).written);
  EXPECT_EQ(readLayer(calcAreaShp()).featureCount, 2);
}

TEST_F(ShapeExport, NoPrognosesShowsTheMessageAndWritesNothing) {
  const std::vector<std::pair<int, std::string>> cases = {
      {langSwedish, "Finns inga beräkningsytor att exportera för objektet."},
      {langEnglish, "No calc. areas exit to export."},
      {langNorwegian, "Finns inga beregningsflater att exportera för objektet."},
      {langFinnish, "No calc. areas exit to export."}};
  w->kvarPrognoser = false;
  for (const auto& [language, message] : cases) {
    LanguageScope scope(language);
    w->messages.clear();
    const auto r = w->BtnExporteraPrognosdataClick(out.path);
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.failure.empty());
    EXPECT_EQ(w->messages, std::vector<std::string>{message});
  }
  EXPECT_TRUE(fs::is_empty(out.path));
}

TEST_F(ShapeExport, FileNameStaysInsideTheExportFolder) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "test"},  // an empty edit gets "test"
      {"../../etc/x", "____etc_x"},
      {"..\\up", "__up"},
      {"..", "_"},
      {"Objekt 12.3", "Objekt 12.3"},  // dots inside a name are kept whole
  };
  for (const auto& [edit, folder] : cases) {
    TempDir root;
    w->texts.LblEdShpName = edit;
    const auto r = w->BtnExporteraPrognosdataClick(root.path / "exports");
    ASSERT_TRUE(r.written) << edit;
    EXPECT_EQ(r.basePath, root.path / "exports" / folder / folder) << edit;
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
      EXPECT_TRUE(fs::exists(root.path / "exports" / folder / (folder + ext))) << edit << ext;
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(root.path)) files += e.is_regular_file();
    EXPECT_EQ(files, 4u) << edit;  // nothing anywhere else
  }
  EXPECT_EQ(w->texts.LblEdShpName, "Objekt 12.3");
}

TEST_F(ShapeExport, ShapeFileThatCannotBeCreatedIsReported) {
  fs::create_directories(out.path / "objekt" / "objekt.shp");  // a folder where the file should go
  const auto r = w->BtnExporteraPrognosdataClick(out.path);
  EXPECT_FALSE(r.written);
  EXPECT_NE(r.failure.find("objekt.shp"), std::string::npos) << r.failure;
  // A folder in the way is no matter of the name's length: the message gives the reason.
  ASSERT_EQ(w->messages.size(), 1u);
  EXPECT_EQ(w->messages[0], "Kunde inte skapa shapefil: " + r.failure);
  EXPECT_NE(r.failure.find("not a regular file"), std::string::npos) << r.failure;
  EXPECT_FALSE(w->Label35Visible);
  EXPECT_FALSE(fs::exists(out.path / "objekt" / "objekt.prj"));

  // A name too long for the file system asks for a shorter one.
  w->texts.LblEdShpName = std::string(300, 'n');
  for (int language : {langSwedish, langEnglish}) {
    LanguageScope scope(language);
    w->messages.clear();
    EXPECT_FALSE(w->BtnExporteraPrognosdataClick(out.path).written);
    EXPECT_EQ(w->messages, std::vector<std::string>{language == langSwedish
                                                        ? "Kunde inte skapa shapefil. Prova att korta filnamnet."
                                                        : "Could not export shp-file. Try shorter name."});
  }
}

// A write that the system refuses half-way (the file-size limit stands in
// for a full disk) leaves the previous export's files as they were and no
// temporary file: never a truncated or empty file under a final name.
TEST_F(ShapeExport, AFailedWriteLeavesThePreviousFiles) {
  ASSERT_TRUE(w->BtnExporteraPrognosdataClick(out.path).written);
  const fs::path folder = out.path / "objekt";
  std::map<std::string, std::string> before;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    before[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  struct rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 150;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool written = true;
  std::string reason;
  try {
    auto r = w->BtnExporteraPrognosdataClick(out.path);
    written = r.written;
    reason = r.failure;
  } catch (const std::exception& e) {
    written = false;
    reason = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_NE(reason.find("File too large"), std::string::npos) << reason;
  std::map<std::string, std::string> after;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    after[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(after, before);
}

// A writer reports what it could not write as its result, and shows it.
TEST_F(ShapeExport, ProjectionFileThatCannotBeWrittenIsReportedAndKeepsTheShapes) {
  REQUIRE_OGRINFO();
  fs::create_directories(out.path / "objekt" / "objekt.prj");
  const auto r = w->BtnExporteraPrognosdataClick(out.path);
  EXPECT_FALSE(r.written);
  EXPECT_NE(r.failure.find("objekt.prj"), std::string::npos) << r.failure;
  EXPECT_EQ(w->messages, std::vector<std::string>{"Kunde inte skapa shapefil: " + r.failure});
  EXPECT_FALSE(w->Label35Visible);
  EXPECT_EQ(readLayer(calcAreaShp()).featureCount, 4);
}

// ---- the projection file ----

TEST_F(ShapeExport, ProjectionFileNamesTheObjectsReferenceSystem) {
  REQUIRE_OGRINFO();
  const std::string sweref =
      "PROJCS[\"SWEREF99_TM\",GEOGCS[\"GCS_SWEREF99\",DATUM[\"D_SWEREF99\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],"
      "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
      "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",15.0],"
      "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0],AUTHORITY[\"EPSG\",3006]]";
  const std::string rt90 =
      "PROJCS[\"RT90_25_gon_V\",GEOGCS[\"GCS_RT_1990\",DATUM[\"D_RT_1990\",SPHEROID[\"Bessel_1841\",6377397.155,299.1528128]],"
      "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
      "PARAMETER[\"False_Easting\",1500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",15.80827777777778],"
      "PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";
  struct Case {
    int code, sweref99;
    std::string text;       // the file's exact text, when given
    std::string recognised;  // what ogrinfo's reference system must contain
  };
  const std::vector<Case> cases = {
      {1, 1, sweref, "ID[\"EPSG\",3006]"},
      {1, 0, rt90, "ID[\"EPSG\",3021]"},
      {1, -1, "", ""},
      {2, 1, "", "ID[\"EPSG\",3059]"},  // Latvia: LKS-92, whatever the flag says
      {3, 1, "", "ID[\"EPSG\",3067]"},  // Finland: ETRS-TM35FIN
  };
  // Each case's files under its own name in one folder, read by one run of ogrinfo.
  TempDir all;
  roads();
  for (size_t k = 0; k < cases.size(); ++k) {
    testing::WorkspaceFixture f(cases[k].code);
    auto ws = f.workspace();
    ws->SWEREF99 = cases[k].sweref99;
    ws->series[Layer::serStickvagar] = w->series[Layer::serStickvagar];
    TempDir dir;
    ASSERT_TRUE(ws->BtnExporteraSvClick(dir.path).written);
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
      fs::copy_file(dir.path / "stickvagar_alla" / (std::string("stickvagar_alla") + ext),
                    all.path / ("case" + std::to_string(k) + ext));
  }
  const auto layers = readLayers(all.path);
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    const std::string name = "case" + std::to_string(k);
    if (!c.text.empty() || c.recognised.empty()) {
      EXPECT_EQ(testing::slurp(all.path / (name + ".prj")), c.text) << c.code << " " << c.sweref99;
    }
    ASSERT_EQ(layers.count(name), 1u) << name;
    const std::string& srs = layers.at(name).srs;
    if (c.recognised.empty()) {
      EXPECT_EQ(srs, "(unknown)\n") << c.sweref99;
    } else {
      EXPECT_NE(srs.find(c.recognised), std::string::npos) << c.code << " " << c.sweref99 << "\n" << srs;
    }
  }
}

// ---- the strip roads ----

TEST_F(ShapeExport, StripRoadsAsLinesWithTheirIds) {
  REQUIRE_OGRINFO();
  roads();
  const auto r = w->BtnExporteraSvClick(out.path);
  ASSERT_TRUE(r.written) << r.failure;
  EXPECT_EQ(w->messages, std::vector<std::string>{"Klar!"});
  const OgrLayer l = readLayer(out.path / "stickvagar_alla" / "stickvagar_alla.shp");
  EXPECT_EQ(l.geometry, "Line String");
  EXPECT_EQ(l.featureCount, 3);
  ASSERT_EQ(l.fields.size(), 1u);
  EXPECT_EQ(l.fields[0].first, "ID");
  EXPECT_EQ(l.fields[0].second.type, "Integer");
  EXPECT_EQ(l.fields[0].second.width, "4.0");
  EXPECT_NE(l.srs.find("ID[\"EPSG\",3006]"), std::string::npos);
  const auto& items = w->series[Layer::serStickvagar].items;
  ASSERT_EQ(l.geometries.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(l.features[k].at("ID"), std::to_string(k));
    const auto v = vertices(l.geometries[k]);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], std::make_pair(items[k].x, items[k].y));
    EXPECT_EQ(v[1], std::make_pair(items[k].x2, items[k].y2));
  }
}

TEST_F(ShapeExport, StripRoadFolderAndMessagesFollowTheStemChoiceAndLanguage) {
  struct Case {
    bool all, crane, fuel;
    int language;
    std::string folder, done;
  };
  const std::vector<Case> cases = {
      {true, false, false, langSwedish, "stickvagar_alla", "Klar!"},
      {false, true, false, langEnglish, "stickvagar_nya", "Done!"},
      {false, false, true, langNorwegian, "stickvagar_nya", "Ferdig!"},
      {true, false, false, langFinnish, "stickvagar_alla", "Done!"},
  };
  for (const Case& c : cases) {
    LanguageScope scope(c.language);
    TempDir dir;
    w->controls.rbAllaKranvinklarSv = c.all;
    w->controls.rbKranvinkelSv = c.crane;
    w->controls.RBBransleSv = c.fuel;
    w->messages.clear();
    const auto r = w->BtnExporteraSvClick(dir.path);  // no roads detected: an empty layer
    ASSERT_TRUE(r.written) << c.folder;
    EXPECT_TRUE(fs::exists(dir.path / c.folder / (c.folder + ".shp"))) << c.folder;
    EXPECT_TRUE(fs::exists(dir.path / c.folder / (c.folder + ".dbf"))) << c.folder;
    EXPECT_EQ(w->messages, std::vector<std::string>{c.done});
  }
  // A strip road file that cannot be created.
  LanguageScope english(langEnglish);
  TempDir dir;
  fs::create_directories(dir.path / "stickvagar_alla" / "stickvagar_alla.shp");
  w->controls.rbAllaKranvinklarSv = true;
  w->messages.clear();
  const auto r = w->BtnExporteraSvClick(dir.path);
  EXPECT_FALSE(r.written);
  EXPECT_NE(r.failure.find("stickvagar_alla.shp"), std::string::npos) << r.failure;
  // A folder in the way: the message gives that reason, not the name's length.
  EXPECT_EQ(w->messages, std::vector<std::string>{"Could not create shape file: " + r.failure});
  EXPECT_NE(r.failure.find("not a regular file"), std::string::npos) << r.failure;
  // A name too long for the file system asks for a shorter one.
  w->messages.clear();
  EXPECT_FALSE(w->BtnExporteraSvClick(dir.path / std::string(300, 'n')).written);
  EXPECT_EQ(w->messages, std::vector<std::string>{"Could not create shape file. Try shorter file name."});
}

TEST(ShapeExportText, AttributeTextIsSingleByte) {
  EXPECT_EQ(shapeexport::attributeText("Åsa-ö 12"), "\xC5sa-\xF6 12");
  EXPECT_EQ(shapeexport::attributeText("Ł"), "?");
  EXPECT_EQ(shapeexport::attributeText(std::string("a\xF6") + "b"), "a\xF6" "b");  // not UTF-8: kept
}

}  // namespace
}  // namespace quorvik
