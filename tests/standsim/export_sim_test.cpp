// A simulated object through the whole export: the Forestand document, the
// OGI document and the WKT file are judged by outside tools where they are
// installed (xmllint, GDAL's ogrinfo) and by their geometry: every
// calculation area's polygons cover exactly its squares, the GeoJSON rings
// are closed, run clockwise and lie on the object in WGS 84.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "common/numtext.h"
#include "common/xmlnames.h"
#include "core/workspace_fixture.h"
#include "export/forestand/forestandparser2.h"
#include "geodesy/coordtransform.h"
#include "platform/stemcorrection.h"
#include "simtest.h"

namespace standsim::test {
namespace {

using quorvik::TCoord;
using quorvik::TCoordArray;

// Asks the shell whether the tool is on the path; command -v exits with 0 only when it is, and its
// output is discarded.
bool toolExists(const char* tool) {
  return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// Runs the command through the shell with stderr merged into stdout, returns everything it printed
// and stores the wait status from pclose in *status, or -1 when the pipe cannot be opened. Callers
// compare the status with 0, which holds only for a normal exit with code 0.
std::string runTool(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  // Reads in 4096-byte chunks until fread returns zero at the end of the output.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  *status = pclose(p);
  return out;
}

// Twice the signed area; negative for a clockwise ring (x east, y north).
double signedArea2(const TCoordArray& ring) {
  // Shoelace sum over consecutive points; the rings repeat their first point at the end, so
  // stopping before the last index still closes them. The unit square (0,0), (0,1), (1,1), (1,0),
  // (0,0) gives -2: clockwise.
  double s = 0;
  for (std::size_t k = 0; k + 1 < ring.size(); ++k) s += ring[k].x * ring[k + 1].y - ring[k + 1].x * ring[k].y;
  return s;
}

bool inside(const TCoordArray& ring, TCoord p) {
  // Even-odd ray cast: each edge that straddles the point's y and crosses to its right flips the
  // result; b trails a by one, so the edge from the last point back to the first is counted too. A
  // point on an edge may fall either way, which is why the tests probe square centres.
  bool in = false;
  for (std::size_t a = 0, b = ring.size() - 1; a < ring.size(); b = a++)
    if ((ring[a].y > p.y) != (ring[b].y > p.y) &&
        p.x < (ring[b].x - ring[a].x) * (p.y - ring[a].y) / (ring[b].y - ring[a].y) + ring[a].x)
      in = !in;
  return in;
}

// A folder for the whole suite (the per-test folder needs a running test).
struct SuiteDir {
  // The process id keeps simultaneous runs apart; a leftover folder of the same name is removed
  // first.
  SuiteDir() {
    path_ = std::filesystem::temp_directory_path() / ("standsim_SimulatedExport_" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~SuiteDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Shared by every test of the suite: the simulated files, the workspace that opened them and the
// files it exported.
struct Exported {
  Written written;
  quorvik::testing::WorkspaceFixture fixture;
  quorvik::KestromProcessor processor;
  std::unique_ptr<quorvik::TChildForm> w;
  std::vector<std::filesystem::path> files;  // .xml, _WKT.csv, .ogi
  // Each bound starts at the opposite extreme, so the first coordinate seen sets both bounds of
  // its axis.
  double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;  // of the machine positions in the files
};

class SimulatedExport : public ::testing::Test {
 protected:
  // Simulates, writes and exports once for the whole suite, so every test below looks at the same
  // export. The order matters: the bounds are read from the written files, and the processor and
  // program folder are set in the environment before the workspace is made from it and opens the
  // files.
  static void SetUpTestSuite() {
    dir_ = new SuiteDir;
    e_ = new Exported;
    SimOptions o = smallRun(31, 1500);
    e_->written.result = simulate(o);
    std::string error;
    e_->written.names = writeOutput(e_->written.result, dir_->path(), false, &error);
    for (const auto& n : e_->written.names) e_->written.text[n] = readAll(dir_->path() / n);
    std::vector<std::filesystem::path> hpr;
    for (const auto& n : e_->written.names)
      if (n.size() > 4 && n.substr(n.size() - 4) == ".hpr") {
        hpr.push_back(dir_->path() / n);
        pugi::xml_document doc;
        doc.load_string(e_->written.text[n].c_str());
        struct Walker : pugi::xml_tree_walker {
          Exported* e;
          bool for_each(pugi::xml_node& node) override {
            const auto v = quorvik::parseDouble(node.child_value());
            // Values that do not parse as numbers, and zeros, are skipped, so they cannot stretch
            // the bounds.
            if (!v || *v == 0) return true;
            if (quorvik::localName(node) == "Latitude") e->minLat = std::min(e->minLat, *v), e->maxLat = std::max(e->maxLat, *v);
            if (quorvik::localName(node) == "Longitude") e->minLon = std::min(e->minLon, *v), e->maxLon = std::max(e->maxLon, *v);
            return true;
          }
        } walker;
        walker.e = e_;
        doc.traverse(walker);
      }
    e_->fixture.env.processor = &e_->processor;
    e_->fixture.env.programFolder = dir_->path();
    e_->w = e_->fixture.workspace();
    e_->w->OpenFiles(hpr);
    e_->files = e_->w->BitBtnExporteraForestandClick(dir_->path() / "export");
  }
  static void TearDownTestSuite() {
    delete e_;
    delete dir_;
  }
  static SuiteDir* dir_;
  static Exported* e_;
};
SuiteDir* SimulatedExport::dir_ = nullptr;
Exported* SimulatedExport::e_ = nullptr;

TEST_F(SimulatedExport, WritesTheThreeFilesAsWellFormedXml) {
  const auto& w = *e_->w;
  ASSERT_TRUE(w.uttBeskrivningar);
  ASSERT_EQ(e_->files.size(), 3u);
  // Every file lands in a folder named after the workspace's object name field, under export.
  for (const auto& f : e_->files) EXPECT_EQ(f.parent_path(), dir_->path() / "export" / w.texts.LblEdFsName);
  if (!toolExists("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  // Only the two XML documents, at indexes 0 and 2, go to xmllint; --nonet keeps it from fetching
  // anything over the network.
  for (const auto& f : {e_->files[0], e_->files[2]}) {
    int status = 0;
    const std::string out = runTool("xmllint --noout --nonet '" + f.string() + "'", &status);
    EXPECT_EQ(status, 0) << f << ": " << out;
  }
}

TEST_F(SimulatedExport, PolygonsCoverExactlyTheSquaresOfEachArea) {
  const auto& w = *e_->w;
  ASSERT_EQ(e_->files.size(), 3u);
  auto root = quorvik::forestand::tRoot::fromText(readAll(e_->files[0]));
  ASSERT_FALSE(root->getActivityInventory().empty());
  const auto& O = *root->getActivityInventory()[0]->getPlaceShape();
  const double g = w.areaGrid.squareSize();
  int areas = 0;
  for (const auto& E : O.getEnclosedPlaceShapes()) {
    if (E->getPlaceId() == "ovrigaDelarAvObjektet") continue;
    const long id = std::stol(E->getPlaceId());
    // Area ids are cluster * 10000 + the area's number counted from one, so 30002 is cluster 3,
    // area index 1; the part of the object outside the areas has no such id and is skipped.
    const int ci = static_cast<int>(id / 10000), aj = static_cast<int>(id % 10000) - 1;
    SCOPED_TRACE(E->getPlaceId());
    ++areas;
    // The squares of the area in the grid, and as written.
    std::set<std::pair<int, int>> grid, written;
    for (int r = 0; r < w.areaGrid.rows(); ++r)
      for (int q = 0; q < w.areaGrid.cols(); ++q) {
        const auto& sq = w.areaGrid.at(r, q);
        if (sq.area > 0 && sq.clusterIndex == ci && sq.subClusterIndex == aj) grid.insert({r, q});
      }
    for (const auto& s : E->getEnclosedPlaceShapes()) {
      const long sid = std::stol(s->getPlaceId());
      // Square ids are row * 1000 + column, so 12034 is row 12, column 34.
      written.insert({static_cast<int>(sid / 1000), static_cast<int>(sid % 1000)});
    }
    EXPECT_EQ(written, grid);
    EXPECT_GE(w.clusters[static_cast<std::size_t>(ci)].subClusters[static_cast<std::size_t>(aj)].area, 0.5);
    // The outline: its area is the squares' area, and a square's centre lies
    // inside it exactly when the square belongs to the area.
    ASSERT_NE(E->getMultiPolygon(), nullptr);
    double area2 = 0;
    std::vector<std::pair<TCoordArray, std::vector<TCoordArray>>> polygons;
    for (const auto& p : E->getMultiPolygon()->getPolygons()) {
      TCoordArray outer = p->getExterior()->getPosList();
      ASSERT_GE(outer.size(), 5u);
      EXPECT_EQ(outer.front().x, outer.back().x);
      EXPECT_EQ(outer.front().y, outer.back().y);
      EXPECT_LT(signedArea2(outer), 0);  // clockwise
      // Exteriors add their area and holes subtract theirs whatever their direction, so area2 ends
      // as twice the net covered area.
      area2 -= signedArea2(outer);
      std::vector<TCoordArray> holes;
      for (const auto& h : p->getInteriors()) {
        holes.push_back(h->getPosList());
        area2 -= std::fabs(signedArea2(holes.back()));
      }
      polygons.emplace_back(std::move(outer), std::move(holes));
    }
    // Ten squares of size 20 must enclose exactly 4000.
    EXPECT_NEAR(area2 / 2, static_cast<double>(grid.size()) * g * g, 1e-6);
    for (int r = 0; r < w.areaGrid.rows(); ++r)
      for (int q = 0; q < w.areaGrid.cols(); ++q) {
        // The row runs along the easting and the column along the northing, matching the polygons'
        // x east, y north.
        const TCoord c{w.areaGrid.originEasting() + (r + 0.5) * g, w.areaGrid.originNorthing() + (q + 0.5) * g};
        bool in = false;
        for (const auto& [outer, holes] : polygons) {
          bool here = inside(outer, c);
          // A centre counts when it lies inside a polygon's exterior and in none of that polygon's
          // holes; lying in any one polygon is enough.
          for (const auto& h : holes) here = here && !inside(h, c);
          in = in || here;
        }
        EXPECT_EQ(in, grid.count({r, q}) == 1) << "square " << r << "," << q;
      }
  }
  EXPECT_GT(areas, 0);
}

TEST_F(SimulatedExport, GeoJsonRingsLieOnTheObjectInWgs84) {
  const auto& w = *e_->w;
  ASSERT_EQ(e_->files.size(), 3u);
  pugi::xml_document ogi;
  ASSERT_TRUE(ogi.load_file(e_->files[2].c_str()));
  pugi::xml_node object = ogi.child("ObjectGeographicalInstruction").child("ObjectDefinition");
  pugi::xml_node harvested = object.child("FeatureCollection");
  ASSERT_STREQ(harvested.child_value("FeatureCollectionUserID"), "Harvested");
  // Margin around the machine positions: the boom's reach and a square, in degrees.
  const double marginLat = 40 / 111000.0, marginLon = marginLat / std::cos(e_->minLat * 3.14159265358979 / 180);
  const std::string system = w.referenceSystem();
  int features = 0;
  for (pugi::xml_node f : harvested.children("Feature")) {
    ++features;
    rapidjson::Document json;
    json.Parse(f.child("MultiPolygonExtended").child_value("MultiPolygonGeoJSON"));
    ASSERT_FALSE(json.HasParseError()) << f.child_value("FeatureName");
    ASSERT_STREQ(json["geometry"]["type"].GetString(), "MultiPolygon");
    for (const auto& polygon : json["geometry"]["coordinates"].GetArray()) {
      std::vector<TCoordArray> rings;
      for (const auto& ring : polygon.GetArray()) {
        TCoordArray r;
        for (const auto& p : ring.GetArray()) {
          ASSERT_EQ(p.Size(), 2u);
          const double lon = p[0].GetDouble(), lat = p[1].GetDouble();
          EXPECT_GE(lat, e_->minLat - marginLat);
          EXPECT_LE(lat, e_->maxLat + marginLat);
          EXPECT_GE(lon, e_->minLon - marginLon);
          EXPECT_LE(lon, e_->maxLon + marginLon);
          // Back in the grid: a square corner.
          const auto back = quorvik::CoordTransform::geoToGrid(lat, lon, system);
          EXPECT_EQ((back.Y - w.areaGrid.originEasting()) % w.areaGrid.squareSize(), 0);
          EXPECT_EQ((back.X - w.areaGrid.originNorthing()) % w.areaGrid.squareSize(), 0);
          // Stored as x = longitude, y = latitude, so signedArea2 and inside see east and north as
          // in the grid.
          r.push_back({lon, lat});
        }
        ASSERT_GE(r.size(), 5u);
        EXPECT_EQ(r.front().x, r.back().x);
        EXPECT_EQ(r.front().y, r.back().y);
        rings.push_back(std::move(r));
      }
      EXPECT_LT(signedArea2(rings[0]), 0);  // the exterior runs clockwise
      for (std::size_t h = 1; h < rings.size(); ++h) {
        // The hole's centre is the mean of its distinct points, the closing repeat left out; for a
        // square hole that is its middle, which must lie inside the exterior.
        TCoord centre{0, 0};
        for (std::size_t k = 0; k + 1 < rings[h].size(); ++k) centre.x += rings[h][k].x, centre.y += rings[h][k].y;
        centre.x /= static_cast<double>(rings[h].size() - 1);
        centre.y /= static_cast<double>(rings[h].size() - 1);
        EXPECT_TRUE(inside(rings[0], centre)) << "a hole outside its polygon";
      }
    }
  }
  EXPECT_GT(features, 0);

  // GDAL judges the geometries valid (closed, non-crossing rings, holes inside).
  if (!toolExists("ogrinfo")) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
  // Joins the features' GeoJSON into one FeatureCollection; the bracket check puts a comma before
  // every feature but the first.
  std::string collection = "{\"type\": \"FeatureCollection\", \"features\": [";
  for (pugi::xml_node f : harvested.children("Feature")) {
    if (collection.back() != '[') collection += ", ";
    collection += f.child("MultiPolygonExtended").child_value("MultiPolygonGeoJSON");
  }
  collection += "]}";
  const auto file = dir_->path() / "features.geojson";
  std::ofstream(file, std::ios::binary) << collection;
  int status = 0;
  // GDAL's SQLite dialect evaluates ST_IsValid and GeometryType for each feature; the layer takes
  // its name, features, from the file.
  const std::string out = runTool("ogrinfo -ro -dialect sqlite -sql \"SELECT ST_IsValid(geometry) AS v, "
                                  "GeometryType(geometry) AS t FROM features\" '" + file.string() + "'", &status);
  ASSERT_EQ(status, 0) << out;
  std::size_t valid = 0, multipolygons = 0;
  // Counts the printed field values; ++a moves past each match, and every feature must print a 1
  // and MULTIPOLYGON.
  for (std::size_t a = 0; (a = out.find("v (Integer) = 1", a)) != std::string::npos; ++a) ++valid;
  for (std::size_t a = 0; (a = out.find("t (String) = MULTIPOLYGON", a)) != std::string::npos; ++a) ++multipolygons;
  EXPECT_EQ(valid, static_cast<std::size_t>(features)) << out;
  EXPECT_EQ(multipolygons, static_cast<std::size_t>(features)) << out;
}

TEST_F(SimulatedExport, WktLinesLoadInGdalAndMatchTheForestandOutlines) {
  ASSERT_EQ(e_->files.size(), 3u);
  const std::string csv = readAll(e_->files[1]);
  std::vector<std::string> lines;
  // Splits on newlines; a last line without a newline is dropped.
  for (std::size_t a = 0, b; (b = csv.find('\n', a)) != std::string::npos; a = b + 1) lines.push_back(csv.substr(a, b - a));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "WKT;ID;GML_ID");
  // Each area's exterior rings, as the Forestand document has them.
  auto root = quorvik::forestand::tRoot::fromText(readAll(e_->files[0]));
  std::map<std::string, std::vector<std::string>> exteriors;
  for (const auto& E : root->getActivityInventory()[0]->getPlaceShape()->getEnclosedPlaceShapes()) {
    if (!E->getMultiPolygon() || E->getPlaceId() == "ovrigaDelarAvObjektet") continue;
    for (const auto& p : E->getMultiPolygon()->getPolygons()) {
      std::string text;
      for (const TCoord& c : p->getExterior()->getPosList())
        text += (text.empty() ? "" : ", ") + std::to_string(std::lround(c.x)) + " " + std::to_string(std::lround(c.y));
      exteriors[E->getPlaceId()].push_back("Polygon((" + text + "))");
    }
  }
  std::map<std::string, std::size_t> seen;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const auto semi = lines[k].find(';');
    const auto semi2 = lines[k].find(';', semi + 1);
    ASSERT_NE(semi2, std::string::npos) << lines[k];
    const std::string id = lines[k].substr(semi + 1, semi2 - semi - 1);
    ASSERT_TRUE(exteriors.count(id)) << id;
    const auto& list = exteriors[id];
    // An area with several polygons has several lines, expected in the Forestand document's order;
    // seen counts how many lines of that id came before, and the modulo wraps past the end of the
    // list.
    EXPECT_EQ(lines[k].substr(0, semi), list[seen[id]++ % list.size()]);
    // The third field must start with G.
    EXPECT_EQ(lines[k][semi2 + 1], 'G');
  }

  if (!toolExists("ogrinfo")) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
  int status = 0;
  // GEOM_POSSIBLE_NAMES tells GDAL's CSV driver to read the WKT column as geometry, and -al lists
  // every feature.
  const std::string out =
      runTool("ogrinfo -ro -al -oo GEOM_POSSIBLE_NAMES=WKT '" + e_->files[1].string() + "'",
              &status);
  ASSERT_EQ(status, 0) << out;
  // One feature per data line, the header left out.
  EXPECT_NE(out.find("Feature Count: " + std::to_string(lines.size() - 1)), std::string::npos) << out;
  std::size_t polygons = 0;
  for (std::size_t a = 0; (a = out.find("POLYGON ((", a)) != std::string::npos; ++a) ++polygons;
  EXPECT_EQ(polygons, lines.size() - 1);
}

TEST_F(SimulatedExport, PrognosisStatesAgreeBetweenTheDocuments) {
  ASSERT_EQ(e_->files.size(), 3u);
  auto root = quorvik::forestand::tRoot::fromText(readAll(e_->files[0]));
  pugi::xml_document ogi;
  ASSERT_TRUE(ogi.load_file(e_->files[2].c_str()));
  std::size_t collections = 0;
  for ([[maybe_unused]] pugi::xml_node c :
       ogi.child("ObjectGeographicalInstruction").child("ObjectDefinition").children("FeatureCollection"))
    ++collections;
  const std::size_t inventories = root->getActivityInventory().size();
  std::printf("%zu activity inventories, %zu feature collections, %zu calculation areas in the removal\n", inventories,
              collections, root->getActivityInventory()[0]->getPlaceShape()->getEnclosedPlaceShapes().size());
  // Either the removal alone, or with prognosis states as three inventories and two collections;
  // the workspace's kvarPrognoser must tell which of the two was written.
  EXPECT_TRUE((inventories == 1 && collections == 1) || (inventories == 3 && collections == 2))
      << inventories << " inventories, " << collections << " collections";
  EXPECT_EQ(inventories == 3, e_->w->kvarPrognoser);
}

}  // namespace
}  // namespace standsim::test
