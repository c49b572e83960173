// The OGI export and the WKT file of a small finished object, and the export
// command that writes the three files.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "common/version.h"
#include "common/language.h"
#include "common/numtext.h"
#include "common/xmlnames.h"
#include "core/export_fixture.h"
#include "export/forestand/forestandparser2.h"
#include "export/ogi/ogiexport.h"
#include "geodesy/coordtransform.h"

namespace quorvik::testing {
namespace {

// Reads the file in binary mode, so "\r\n" line ends come back unchanged; a file that cannot be
// opened gives an empty text.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Splits on '\n' only; a trailing newline adds no empty last line, and any '\r' stays at the end
// of its line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) out.push_back(line);
  return out;
}

// Direct children with the given name only, in document order.
std::vector<pugi::xml_node> childrenNamed(const pugi::xml_node& n, const char* name) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node c : n.children(name)) out.push_back(c);
  return out;
}

std::string property(const pugi::xml_node& feature, const char* id) {
  for (pugi::xml_node p : feature.children("Property"))
    if (std::string_view(p.child_value("PropertyUserID")) == id) return p.child_value("PropertyValue");
  return "<none>";
}

// Twice the signed area of a ring of [lon, lat] positions; negative when
// the ring runs clockwise.
double signedArea(const rapidjson::Value& ring) {
  double sum = 0;
  for (rapidjson::SizeType k = 0; k + 1 < ring.Size(); ++k)
    sum += ring[k][0].GetDouble() * ring[k + 1][1].GetDouble() - ring[k + 1][0].GetDouble() * ring[k][1].GetDouble();
  return sum;
}

struct Exported {
  TempDir dir;
  std::string text;
  pugi::xml_document doc;
  std::vector<std::string> wkt;
  // Builds the OGI text into the temporary folder; the build also writes name + "_WKT.csv" there,
  // which is read back as lines.
  void run(TChildForm& w, const std::string& name = "Forestand_Obj1") {
    text = w.buildOgiDocument(dir.path, name);
    // Comments and the declaration are kept in the tree, so the comment after the declaration can
    // be found as a sibling.
    ASSERT_TRUE(doc.load_string(text.c_str(), pugi::parse_default | pugi::parse_comments | pugi::parse_declaration));
    wkt = lines(readFile(dir.path / (name + "_WKT.csv")));
  }
  pugi::xml_node root() const { return doc.child("ObjectGeographicalInstruction"); }
  std::vector<pugi::xml_node> collections() const {
    return childrenNamed(root().child("ObjectDefinition"), "FeatureCollection");
  }
};

TEST(OgiExport, HarvestedCollectionWithGeoJsonAndWkt) {
  LanguageScope swedish(langSwedish);
  ExportFixture x;
  // Failed prognoses leave only the harvested collection.
  x.failPrognoses();
  EXPECT_EQ(x.w->Memo2, "");  // an empty text box before the first export, not the control's name
  Exported e;
  e.run(*x.w);
  EXPECT_EQ(x.w->Memo2, "");

  // The comment and the root's attributes in the schema's order.
  pugi::xml_node comment = e.doc.first_child().next_sibling();
  ASSERT_EQ(comment.type(), pugi::node_comment);
  EXPECT_NE(std::string(comment.value()).find(" Version " + programFileVersion()), std::string::npos);
  std::vector<std::string> attributes;
  for (pugi::xml_attribute a : e.root().attributes()) attributes.push_back(a.name());
  // Attribute order in the file, namespace declarations included, must be exactly this.
  EXPECT_EQ(attributes, (std::vector<std::string>{"weightUnit", "diameterUnit", "volumeUnit", "lengthUnit", "areaUnit",
                                                  "messageType", "version", "versionDate", "coordinateReferenceSystem",
                                                  "xmlns:sfd", "xmlns", "xmlns:xsi", "xsi:schemaLocation"}));
  EXPECT_STREQ(e.root().attribute("xmlns").value(), "urn:quillane:stanford2010");
  pugi::xml_node object = e.root().child("ObjectDefinition");
  EXPECT_STREQ(object.child_value("ObjectName"), "Skog O");  // letters replaced
  EXPECT_STREQ(object.child_value("ContractNumber"), "VO 12/34");
  EXPECT_STREQ(e.root().child("ObjectGeographicalInstructionHeader").child("CountryCode").attribute(
                   "countryCodeCategory").value(),
               "ISO 3166");

  // One collection; no feature for the 0.49 ha area nor for the summary area.
  auto collections = e.collections();
  // One collection only: without prognoses no prognosis collection is written.
  ASSERT_EQ(collections.size(), 1u);
  EXPECT_STREQ(collections[0].child_value("FeatureCollectionUserID"), "Harvested");
  auto features = childrenNamed(collections[0], "Feature");
  ASSERT_EQ(features.size(), 2u);
  ASSERT_EQ(childrenNamed(collections[0], "PropertyDefinition").size(), 8u);

  // The WKT file: the header and one line per polygon, exteriors only.
  ASSERT_EQ(e.wkt.size(), 3u);
  EXPECT_EQ(e.wkt[0], "WKT;ID;GML_ID");
  EXPECT_EQ(e.wkt[1].substr(0, 9), "Polygon((");
  // Even area 40002, which has a hole, is written with a single ring.
  EXPECT_EQ(e.wkt[1].find("),("), std::string::npos);
  EXPECT_NE(e.wkt[1].find(";40002;G"), std::string::npos);
  // Area 4.2, an L of three squares: its corners as whole metres, easting first.
  EXPECT_EQ(e.wkt[2].substr(0, e.wkt[2].find(';')),
            "Polygon((400040 6400180, 400050 6400180, 400050 6400170, 400040 6400170, 400030 6400170, "
            "400030 6400180, 400030 6400190, 400040 6400190, 400040 6400180))");
  // Rings per GeoJSON polygon, in feature order: area 40002 with its hole, then area 4.2.
  const double expectedRings[] = {2, 1};  // the area with a hole, the other without
  for (std::size_t f = 0; f < features.size(); ++f) {
    SCOPED_TRACE(f);
    pugi::xml_node feature = features[f];
    const std::string name = feature.child_value("FeatureName");
    // Strips the fixed name prefix, leaving the feature's number.
    const std::string counter = name.substr(std::string("Berakningsyta nr ").size());
    // The feature's number is the id of its polygon in the shadow document.
    EXPECT_EQ(e.wkt[f + 1].substr(e.wkt[f + 1].rfind(";G") + 2), counter);
    EXPECT_STREQ(feature.child("MultiPolygonExtended").child_value("StyleUserID"), "StyleHarvested_StanForD");

    rapidjson::Document json;
    json.Parse(feature.child("MultiPolygonExtended").child_value("MultiPolygonGeoJSON"));
    ASSERT_FALSE(json.HasParseError());
    EXPECT_STREQ(json["type"].GetString(), "Feature");
    const auto& props = json["properties"];
    EXPECT_STREQ(props["ResultMessage"].GetString(), "No thinning prognosis");
    EXPECT_STREQ(props["LoggingForm"].GetString(), "Thinning");
    EXPECT_STREQ(props["DataCategory"].GetString(), "Harvested");
    // The pointer + 1 skips the first character of gmlID; the number after it must be below the
    // feature's number.
    EXPECT_LT(std::stoi(props["gmlID"].GetString() + 1), std::stoi(counter));
    const auto& geometry = json["geometry"];
    EXPECT_STREQ(geometry["type"].GetString(), "MultiPolygon");
    ASSERT_EQ(geometry["coordinates"].Size(), 1u);
    const auto& polygon = geometry["coordinates"][0];
    ASSERT_EQ(polygon.Size(), expectedRings[f]);
    for (rapidjson::SizeType r = 0; r < polygon.Size(); ++r) {
      const auto& ring = polygon[r];
      ASSERT_GE(ring.Size(), 5u);
      EXPECT_EQ(ring[0][0].GetDouble(), ring[ring.Size() - 1][0].GetDouble());
      EXPECT_EQ(ring[0][1].GetDouble(), ring[ring.Size() - 1][1].GetDouble());
      for (const auto& p : ring.GetArray()) {
        // On the object: within its envelope transformed to WGS 84.
        const GeoPoint sw = CoordTransform::gridToGeo(ExportFixture::minX, ExportFixture::minY, "SWEREF99");
        const GeoPoint ne = CoordTransform::gridToGeo(ExportFixture::minX + 200, ExportFixture::minY + 60, "SWEREF99");
        EXPECT_GE(p[0].GetDouble(), std::min(sw.lon, ne.lon) - 1e-4);
        EXPECT_LE(p[0].GetDouble(), std::max(sw.lon, ne.lon) + 1e-4);
        EXPECT_GE(p[1].GetDouble(), sw.lat - 1e-4);
        EXPECT_LE(p[1].GetDouble(), ne.lat + 1e-4);
      }
    }
    // Negative twice-area means the exterior ring runs clockwise.
    EXPECT_LT(signedArea(polygon[0]), 0);  // the exterior runs clockwise
  }

  // The figures of area 4.2 (A = 0.5 ha).
  pugi::xml_node f2 = features[1];
  EXPECT_EQ(property(f2, "gyta"), "10");
  EXPECT_EQ(property(f2, "VolymHa"), "96");
  EXPECT_EQ(property(f2, "StamantalHa"), "200");
  EXPECT_EQ(property(f2, "Mstam"), "0.4");
  EXPECT_EQ(property(f2, "D"), "202");
  EXPECT_EQ(property(f2, "H"), "1825");
  rapidjson::Document json;
  json.Parse(f2.child("MultiPolygonExtended").child_value("MultiPolygonGeoJSON"));
  EXPECT_STREQ(json["properties"]["H_bw"].GetString(), "18.2");  // 18.25 to even
  EXPECT_STREQ(json["properties"]["BasalArea"].GetString(), "10");
  // The first position: the square corner rounded and transformed.
  const GeoPoint first = CoordTransform::gridToGeo(6400180, 400040, "SWEREF99");
  // The GeoJSON coordinate is compared with the transformed value passed through generalText and
  // parsed again, so only identical formatting passes the exact equality.
  EXPECT_EQ(json["geometry"]["coordinates"][0][0][0][0].GetDouble(), parseDouble(forestand::generalText(first.lon)));
  EXPECT_EQ(json["geometry"]["coordinates"][0][0][0][1].GetDouble(), parseDouble(forestand::generalText(first.lat)));
  std::string description = f2.child_value("FeatureDescription");
  for (char& c : description)
    if (c == '\n') c = '\r';  // line ends as the parser hands them back
  EXPECT_EQ(description,
            "Areal :0.50\rGrundyta: 10\rTrslg (T-G-B-C-O): 10 - 20 - 60 - 0 - 10\r"
            "Klassad avverkningsform: \"Forstagallring\"");
  // No prognosis, so the treatment text is empty.
  EXPECT_STREQ(f2.child_value("FeatureTreatment"), "");

  // What the properties mean in Forestand terms.
  for (pugi::xml_node def : collections[0].children("PropertyDefinition")) {
    rapidjson::Document info;
    info.Parse(def.child_value("PropertyInfo"));
    ASSERT_FALSE(info.HasParseError());
    const std::string id = def.child_value("PropertyUserID");
    EXPECT_EQ(info.HasMember("population_filter"), id != "area") << id;
    if (id == "gyta") {
      EXPECT_STREQ(def.child_value("PropertyName"), "Grundyta, uttag");
      EXPECT_EQ(std::string(info["population_filter"]["forestand_objective"].GetString()),
                std::string(ogi::ss637009RegisterUri) + "/code_inventory_objective/E18");
    }
  }
}

// With successful prognoses a second collection holds the remaining stand.
TEST(OgiExport, PrognosisCollectionWithTemplateBands) {
  LanguageScope swedish(langSwedish);
  ExportFixture x;
  Exported e;
  e.run(*x.w);
  auto collections = e.collections();
  ASSERT_EQ(collections.size(), 2u);
  EXPECT_STREQ(collections[1].child_value("FeatureCollectionUserID"), "PrognosisThinningAfter");
  EXPECT_STREQ(collections[1].child_value("FeatureCollectionOrder"), "10");
  auto features = childrenNamed(collections[1], "Feature");
  ASSERT_EQ(features.size(), 2u);
  // The WKT file holds the polygons of both collections.
  EXPECT_EQ(e.wkt.size(), 5u);

  // Remaining basal area per hectare: 8 m² / 0.5 ha = 16.
  pugi::xml_node f = features[1];  // area 4.2: remaining 8 m2 on 0.5 ha
  std::string treatment = f.child_value("FeatureTreatment");
  for (char& c : treatment)
    if (c == '\n') c = '\r';
  // Thinning grade 35 % and quotient 0.87 as in the summed prognosis, then the strip-road share
  // and the thinning model.
  EXPECT_EQ(treatment, "Gallringsstyrka: 35%\rGallringskvot: 0.87\rStickvagsandel: 7 %\rGallringsmodell: /2021");
  EXPECT_STREQ(f.child("MultiPolygonExtended").child_value("StyleUserID"), "StyleGreen_StanForD");
  EXPECT_EQ(property(f, "gyta"), "16");
  rapidjson::Document json;
  json.Parse(f.child("MultiPolygonExtended").child_value("MultiPolygonGeoJSON"));
  EXPECT_STREQ(json["properties"]["ResultMessage"].GetString(), "Thinning prognosis");
  EXPECT_STREQ(json["properties"]["DataCategory"].GetString(), "PrognosisForestAfter");

  pugi::xml_node tpl = f.child("Extension").child("Quillane_ThinningTemplate");
  EXPECT_STREQ(tpl.attribute("Category").value(), "BasalArea");
  // The basal area before thinning is rebuilt from the remaining 16 and the harvest share 0.3512:
  // 16 / (1 - 0.3512).
  EXPECT_NEAR(parseDouble(tpl.child_value("BeforeThinning")).value(), 16 / (1 - 0.3512), 1e-12);
  EXPECT_STREQ(tpl.child_value("AfterThinning"), "16");
  std::vector<std::string> sections;
  for (pugi::xml_node s : tpl.children("Section"))
    sections.push_back(std::string(s.attribute("OrderFromBottom").value()) + ": " + s.child_value("Minimum") + " " +
                       s.child_value("Maximum") + " " + s.child_value("Color_RGB"));
  // Bands in order from the bottom, each as minimum, maximum and colour; 12.3999996185303 is 12.4
  // held as a float and written with double precision.
  EXPECT_EQ(sections, (std::vector<std::string>{"1: 0 12.3999996185303 255", "2: 12.3999996185303 20 65280",
                                                "3: 20 40 65535"}));
}

TEST(OgiExport, TemplateBandsAndStyleNeedAVerdict) {
  ExportFixture x;
  // All indexes -1: no template is chosen.
  const std::array<int, 5> none{-1, -1, -1, -1, -1};
  EXPECT_TRUE(ogi::templateSections(x.inst, none, 17).empty());
  EXPECT_EQ(ogi::prognosisStyle(x.inst, none), "StyleRed_StanForD");
  // An index set with no height (-1) gives no bands, and the style stays red.
  EXPECT_TRUE(ogi::templateSections(x.inst, {0, 0, 0, -1, 0}, 0).empty());  // no height
  EXPECT_EQ(ogi::prognosisStyle(x.inst, {0, 0, 0, -1, 1}), "StyleRed_StanForD");
  x.inst.gMallArr[0].trslGMallArr[0].OHIntervallArr[0].gStyrkaFargArr[1][1] = 65535;
  // The style follows the colour stored for that entry: setting this one colour turns red into
  // yellow.
  EXPECT_EQ(ogi::prognosisStyle(x.inst, {0, 0, 0, -1, 1}), "StyleYellow_StanForD");
  // An interval list starting above the height.
  x.inst.gMallArr[0].trslGMallArr[0].OHIntervallArr[0].minOH = 18;
  // No interval reaches a height below its minimum of 18, so 17.5 gets no bands.
  EXPECT_TRUE(ogi::templateSections(x.inst, {0, 0, 0, -1, 0}, 17.5).empty());
}

TEST(OgiExport, FinnishInstallationTransformsFromEtrsTm35Fin) {
  // Code 3 transforms through ETRS89_Finland, as the expected first position shows.
  ExportFixture x(3);
  x.failPrognoses();
  Exported e;
  e.run(*x.w);
  auto features = childrenNamed(e.collections()[0], "Feature");
  ASSERT_EQ(features.size(), 2u);
  rapidjson::Document json;
  json.Parse(features[1].child("MultiPolygonExtended").child_value("MultiPolygonGeoJSON"));
  const GeoPoint first = CoordTransform::gridToGeo(6400180, 400040, "ETRS89_Finland");
  EXPECT_EQ(json["geometry"]["coordinates"][0][0][0][0].GetDouble(), parseDouble(forestand::generalText(first.lon)));
}

// An installation code other than 1..3 keeps the Swedish system's choice:
// the documents are those of code 1.
TEST(ExportCommand, AnUnknownReferenceSystemCodeKeepsTheSwedishChoice) {
  std::vector<std::string> texts[2];
  const int codes[] = {1, 7};
  for (int k = 0; k < 2; ++k) {
    ExportFixture x(codes[k]);
    TempDir root;
    x.w->texts.LblEdFsName = "Obj";
    const auto written = x.w->BitBtnExporteraForestandClick(root.path);
    // Each code writes three files with no message, and their texts are compared pairwise in write
    // order.
    ASSERT_EQ(written.size(), 3u) << codes[k];
    EXPECT_TRUE(x.f.sink.messages.empty()) << codes[k];
    for (const auto& p : written) texts[k].push_back(readFile(p));
  }
  EXPECT_EQ(texts[1], texts[0]);
}

TEST(ExportCommand, WritesTheThreeFilesAndOverwrites) {
  ExportFixture x;
  TempDir root;
  // The name doubles as the folder name under the export root.
  x.w->texts.LblEdFsName = "Forestand_Obj1";
  const auto folder = root.path / "Forestand_Obj1";
  const std::vector<std::filesystem::path> expected{folder / "Forestand_Obj1.xml", folder / "Forestand_Obj1_WKT.csv",
                                                    folder / "Forestand_Obj1.ogi"};
  // A second run over the same folder must give the same paths and contents.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(x.w->BitBtnExporteraForestandClick(root.path), expected);
    EXPECT_TRUE(x.f.sink.messages.empty());
    const std::string xml = readFile(expected[0]);
    // The Forestand XML is a single line ending in a newline.
    EXPECT_EQ(lines(xml).size(), 1u);
    EXPECT_EQ(xml.back(), '\n');
    EXPECT_NO_THROW(forestand::tRoot::fromText(xml));
    // Five lines after the second run as well: the WKT file is written anew from its header, not
    // appended to.
    EXPECT_EQ(lines(readFile(expected[1])).size(), 5u);  // recreated from its header line
    pugi::xml_document ogi;
    EXPECT_TRUE(ogi.load_file(expected[2].c_str()));
  }
  EXPECT_EQ(x.w->Memo2, "");
}

TEST(ExportCommand, NameFromFileContentStaysInTheFolder) {
  ExportFixture x;
  TempDir root;
  // Separators, colons and ".." in the name are replaced, so every file still lands one folder
  // below the given root.
  x.w->texts.LblEdFsName = "../../VO:1\\x/..";
  const auto written = x.w->BitBtnExporteraForestandClick(root.path / "out");
  ASSERT_EQ(written.size(), 3u);
  for (const auto& p : written) EXPECT_EQ(p.parent_path().parent_path(), root.path / "out") << p;
}

TEST(ExportCommand, FailureNamesTheFileAndKeepsWhatWasWritten) {
  LanguageScope english(langEnglish);
  ExportFixture x;
  TempDir root;
  x.w->texts.LblEdFsName = "Obj";
  // A folder with the OGI file's name blocks writing it; the two files written before stay, and
  // only the OGI path is reported.
  std::filesystem::create_directories(root.path / "Obj" / "Obj.ogi");  // in the way of the OGI file
  const auto written = x.w->BitBtnExporteraForestandClick(root.path);
  EXPECT_EQ(written, (std::vector<std::filesystem::path>{root.path / "Obj" / "Obj.xml",
                                                         root.path / "Obj" / "Obj_WKT.csv"}));
  ASSERT_EQ(x.f.sink.messages.size(), 1u);
  // The single message starts with "Could not write ", the full path and ": ", followed by a
  // reason that is not checked.
  EXPECT_EQ(x.f.sink.messages[0].rfind("Could not write " + (root.path / "Obj" / "Obj.ogi").string() + ": ", 0), 0u)
      << x.f.sink.messages[0];
  EXPECT_TRUE(std::filesystem::exists(written[0]));
}

TEST(OgiTexts, NamesDatesAndReplacements) {
  struct NameCase {
    const char* in;
    const char* out;
  };
  // ".." becomes one "_", and "/" and "\\" become "_"; an empty name or "." falls back to the
  // given default "F".
  for (const NameCase& c : {NameCase{"Forestand_Obj1", "Forestand_Obj1"}, NameCase{"../x", "__x"},
                            NameCase{"a\\b/c:d", "a_b_c_d"}, NameCase{"..", "_"}, NameCase{"", "F"},
                            NameCase{".", "F"}, NameCase{"a..b", "a_b"}})
    EXPECT_EQ(exportdoc::cleanFileName(c.in, "F"), c.out) << c.in;

  exportdoc::LocalTime t;
  t.date = std::chrono::year_month_day{std::chrono::year{2024}, std::chrono::May, std::chrono::day{8}};
  t.hour = 7;
  t.minute = 5;
  t.second = 9;
  t.millisecond = 42;
  struct OffsetCase {
    long seconds;
    const char* text;
  };
  // Offset 0 prints "Z"; otherwise a sign and hours:minutes, so -12600 s = -3.5 h gives "-03:30";
  // milliseconds are three digits.
  for (const OffsetCase& c : {OffsetCase{0, "2024-05-08T07:05:09.042Z"}, OffsetCase{7200, "2024-05-08T07:05:09.042+02:00"},
                              OffsetCase{-12600, "2024-05-08T07:05:09.042-03:30"}}) {
    t.offsetSeconds = c.seconds;
    EXPECT_EQ(ogi::isoLocalDateTime(t), c.text);
  }
  // The application form has a space instead of "T", and no milliseconds and no offset.
  EXPECT_EQ(ogi::applicationDateTime(t), "2024-05-08 07:05:09");

  // Each input pair is written swapped as "[second, first]", joined by ", ", with a trailing space
  // after the last.
  EXPECT_EQ(ogi::ringPositionsText({{59.5, 17.25}, {59.5, 17.5}}), "[17.25, 59.5], [17.5, 59.5] ");

  // Swedish letters map to their plain ASCII letters, as "Övrig" to "Ovrig" and "åsa" to "asa",
  // alongside the escaped byte sequences.
  EXPECT_EQ(ogi::documentReplacements("Övrig \xEF\xBF\xBD åsa Äng ö ä Å \xC3\x83\xE2\x80\x93 \xC3\x83\xC2\xA4"),
            "Ovrig O asa Ang o a A O a");
  EXPECT_EQ(ogi::commandReplacements("\xC3\xA3\xC2\xB6 \xC3\x83\xE2\x80\x9E \xEF\xBF\xBD \xC3\xA4"),
            "o A O \xC3\xA4");
}

}  // namespace
}  // namespace quorvik::testing
