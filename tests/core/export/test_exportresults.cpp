// The exports from a results record laid by hand, without a workspace: what
// they write comes from the record alone, and a record whose squares name a
// calculation area that does not exist is written without failing.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/workspace_fixture.h"
#include "export/exportresults.h"
#include "export/forestand/forestandexport.h"
#include "export/forestand/forestandparser2.h"
#include "export/ogi/ogiexport.h"
#include "export/reportpage/htmlreport.h"
#include "export/shape/shapeexport.h"
#include "geodesy/coordtransform.h"

namespace quorvik::testing {
namespace {

// One cluster with a described calculation area of 0.6 ha (squares (0,0),
// (0,1) and (1,0) of a 3 x 3 grid of 10 m squares), the summary cluster, a
// harvested square (2,2) outside every calculation area, a square (1,1) that
// names a cluster the record does not hold, and two strip road segments.
struct ResultsObject {
  std::vector<TypeDefs::TStem> stems;
  TStemReadState stemRead;
  std::vector<std::filesystem::path> readFiles{"a.hpr"};
  std::vector<std::string> voStrList{"VO 1", "VO 2"};
  TChildControls controls;
  TChildTexts texts;
  TypeDefs::TInst rules;
  TAreaGrid grid;
  TAreaGridState gridState;
  std::vector<TypeDefs::TCluster> clusters;
  TStripRoadState stripRoads;
  TGnssState gnss;
  TSeriesSet series;
  std::vector<std::string> messages;

  static constexpr int easting = 500000, northing = 6400000;

  ResultsObject() {
    grid.setSquareSize(10);
    grid.setOrigin(easting, northing);
    grid.assign(3, 3);
    gridState.areaMaxY = easting + 30;
    gridState.areaMaxX = northing + 30;
    for (auto& sq : grid.cells()) sq.clusterIndex = sq.subClusterIndex = -1;
    clusters.resize(2);
    clusters[0].uttBeskr = true;
    clusters[0].subClusters.resize(1);
    clusters[0].subClusters[0].area = 0.6;
    clusters[0].subClusters[0].trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses] = {60, 3, 24, 18, 200, 28};
    clusters[1].uttBeskr = true;
    clusters[1].subClusters.resize(1);
    clusters[1].subClusters[0].area = 0.6;
    for (auto [r, q] : {std::pair{0, 0}, {0, 1}, {1, 0}}) square(r, q, 0, 0);
    square(1, 1, 7, 0);  // a cluster the record does not hold
    square(2, 2, -1, -1);
    texts.Caption = "<Skog & Co>";
    TSeries& roads = series[Layer::serStickvagar];
    roads.items = {{easting + 1.0, northing + 1.0, easting + 20.0, northing + 1.0, {}, ""},
                   {easting + 20.0, northing + 1.0, easting + 20.0, northing + 25.0, {}, ""}};
  }
  void square(int r, int q, int cluster, int area) {
    TypeDefs::TGridData& sq = grid.at(r, q);
    sq.area = 1;
    sq.antal = 20;
    sq.clusterIndex = cluster;
    sq.subClusterIndex = area;
  }
  TExportResults record() const {
    using namespace std::chrono;
    return TExportResults{
        .stems = stems,
        .stemRead = stemRead,
        .readFiles = readFiles,
        .voStrList = voStrList,
        .ids = {"VO 1", "U-1", "Skog"},
        .datumStr = "2024-05-02",
        .startDate = year_month_day{year{2024}, May, day{2}},
        .Manufacturer = "",
        .SWEREF99 = 1,
        .referenceSystemCode = 1,
        .referenceSystem = CoordTransform::systemName(1, 1),
        .controls = controls,
        .texts = texts,
        .rules = rules,
        .areaGrid = grid,
        .areaGridState = gridState,
        .clusters = clusters,
        .totAreal = 0.5,
        .lblAreal = "0.50 ha",
        .lblUttag = "",
        .kvarPrognoser = false,
        .arealPrognosValda = 0,
        .stripRoads = stripRoads,
        .gnss = gnss,
        .series = series,
        .messages = messages,
        .exportTime = sys_days{year_month_day{year{2024}, June, day{1}}} + hours{12},
    };
  }
};

TEST(ExportResults, ShapefilesComeFromTheRecordAlone) {
  ResultsObject o;
  TempDir dir;
  const shapeexport::TShapeFilesResult areas = shapeexport::writeCalcAreaShapes(o.record(), dir.path / "ytor", "ytor");
  ASSERT_TRUE(areas.written) << areas.failure;
  // The three squares of the calculation area and the square of the missing
  // cluster; the square outside every calculation area is left out.
  DBFHandle dbf = DBFOpen((areas.basePath.string() + ".dbf").c_str(), "rb");
  ASSERT_NE(dbf, nullptr);
  ASSERT_EQ(DBFGetRecordCount(dbf), 4);
  int described = 0, blank = 0;
  for (int k = 0; k < 4; ++k) {
    if (DBFIsAttributeNULL(dbf, k, 1)) {
      ++blank;
      continue;
    }
    EXPECT_STREQ(DBFReadStringAttribute(dbf, k, 0), "VO 1-VO 2");
    EXPECT_EQ(DBFReadIntegerAttribute(dbf, k, 1), 1);
    ++described;
  }
  DBFClose(dbf);
  EXPECT_EQ(described, 3);
  EXPECT_EQ(blank, 1);
  EXPECT_TRUE(std::filesystem::exists(areas.basePath.string() + ".prj"));

  const shapeexport::TShapeFilesResult roads = shapeexport::writeStripRoadShapes(o.record(), dir.path / "sv", "sv");
  ASSERT_TRUE(roads.written) << roads.failure;
  SHPHandle shp = SHPOpen((roads.basePath.string() + ".shp").c_str(), "rb");
  ASSERT_NE(shp, nullptr);
  int count = 0, type = 0;
  SHPGetInfo(shp, &count, &type, nullptr, nullptr);
  SHPClose(shp);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(type, SHPT_ARC);
}

TEST(ExportResults, DocumentsComeFromTheRecordAlone) {
  ResultsObject o;
  const TExportResults r = o.record();

  auto root = forestand::tRoot::fromText(buildForestandDocument(r, false));
  ASSERT_EQ(root->getActivityInventory().size(), 1u);
  const forestand::tFsPlaceShape& object = *root->getActivityInventory()[0]->getPlaceShape();
  EXPECT_EQ(object.getPlaceId(), "VO 1");
  std::vector<std::string> ids;
  for (const auto& e : object.getEnclosedPlaceShapes()) ids.push_back(e->getPlaceId());
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "ovrigaDelarAvObjektet"}));

  const TOgiTexts ogiTexts = buildOgiDocument(r, false);
  EXPECT_NE(ogiTexts.document.find("<ContractNumber>VO 1</ContractNumber>"), std::string::npos);
  EXPECT_EQ(ogiTexts.wkt.rfind("WKT;ID;GML_ID\n", 0), 0u);
  EXPECT_NE(ogiTexts.wkt.find(";1;G"), std::string::npos);

  const std::string page = renderHtmlReport(r);
  EXPECT_NE(page.find("&lt;Skog &amp; Co&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<Skog & Co>"), std::string::npos);
}

}  // namespace
}  // namespace quorvik::testing
