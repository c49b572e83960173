// Our stem-correction processor: the estimates per stem (height from taper,
// missing top, DBH against the profile, top volume), the rewriting of real and
// hand-made documents (everything kept, results where the readers look for
// them), atomic failure, idempotence and the settings file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "workspace/childform.h"
#include "harvest/hprdocument.h"
#include "common/numtext.h"
#include "common/xmlnames.h"
#include "core/workspace_fixture.h"
#include "platform/kestromsettings.h"
#include "platform/stemcorrection.h"
#include "platform/stemcorrectionestimate.h"
#include "platform/stemcorrectionio.h"

namespace {

namespace fs = std::filesystem;
using quorvik::child;
using quorvik::childText;
using quorvik::isElement;
using quorvik::KestromProcessor;
using quorvik::KestromSettings;
using quorvik::localName;
using quorvik::ProcessResult;
using quorvik::ProfilePoint;
using quorvik::StemMeasurements;
using quorvik::TaperSource;
using quorvik::testing::TempDir;
using quorvik::testing::WorkspaceFixture;

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<fs::path> filesIn(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
  return out;
}

double number(const pugi::xml_node& n) { return quorvik::parseDouble(n.child_value()).value_or(-1); }

// A straight taper: diameter (mm) = butt - taper (mm per m) x height, every 10 cm up to `to` (cm).
std::vector<ProfilePoint> straightProfile(double butt, double taperPerM, double to) {
  std::vector<ProfilePoint> p;
  for (double h = 0; h <= to; h += 10) p.push_back({h, butt - taperPerM * h / 100});
  return p;
}

// ---------------------------------------------------------------------------
// Estimates of one stem.

struct EstimateCase {
  const char* name;
  StemMeasurements stem;
  std::vector<ProfilePoint> profile;
  double height;  // expected tree height, cm
  TaperSource source;
  bool noTop;
  double correctedDbh;  // 0: DBH stands
};

// Printed as its name in the test listing, not as the record's bytes.
void PrintTo(const EstimateCase& c, std::ostream* os) { *os << c.name; }

class StemEstimateTest : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(StemEstimateTest, HeightTopAndDbh) {
  const EstimateCase& c = GetParam();
  KestromSettings settings;
  StemMeasurements m = c.stem;
  m.profile = c.profile;
  auto e = quorvik::estimateStem(m, settings);
  EXPECT_NEAR(e.treeHeight, c.height, 1.0);
  EXPECT_EQ(e.source, c.source);
  EXPECT_EQ(e.noTop, c.noTop);
  EXPECT_EQ(e.dbhCorrected, c.correctedDbh > 0);
  if (c.correctedDbh > 0) {
    EXPECT_EQ(e.correctedDbh, c.correctedDbh);
  }
  EXPECT_GE(e.treeHeight, m.heightLastCut);

  double top = m.lastTop > 0 ? m.lastTop : quorvik::profileDiameterAt(m.profile, m.heightLastCut);
  if (c.source != TaperSource::SpeciesCurve) {
    // The top beyond the last cut lies within the taper bounds, and its volume is that cone's.
    EXPECT_GE(e.topTaper, settings.minTopTaper);
    EXPECT_LE(e.topTaper, settings.maxTopTaper);
    EXPECT_GE(e.treeHeight, m.heightLastCut + top / settings.maxTopTaper * 100 - 1e-6);
    EXPECT_LE(e.treeHeight, m.heightLastCut + top / settings.minTopTaper * 100 + 1e-6);
  }
  double d = top / 1000, len = (e.treeHeight - m.heightLastCut) / 100;
  EXPECT_NEAR(e.topVolume, top > 0 ? 3.14159265358979 / 12 * d * d * len : 0, 1e-9);
}

StemMeasurements logs(double dbh, double butt, double top, double lastCut, int species = 1) {
  StemMeasurements m;
  m.speciesClass = species;
  m.dbh = dbh;
  m.lowerDiameter = butt;
  m.lowerHeight = 0;
  m.lastTop = top;
  m.heightLastCut = lastCut;
  return m;
}

// Pine curve at 25 cm: 1.3 + (25 / (1.36 + 0.177 x 25))^2 m.
const double kPine250 = (1.3 + std::pow(25 / (1.36 + 0.177 * 25), 2)) * 100;

INSTANTIATE_TEST_SUITE_P(
    Cases, StemEstimateTest,
    ::testing::Values(
        // 15 mm/m all along the profile: the 80 mm top at 16 m reaches 5.33 m further.
        EstimateCase{"ProfileTaper", logs(300, 0, 80, 1600), straightProfile(320, 15, 1700), 1600 + 80.0 / 15 * 100,
                     TaperSource::Profile, false, 0},
        // No profile: butt 360 to top 120 over 12 m is 20 mm/m; 120 mm is the missing-top limit.
        EstimateCase{"LogTaperNoTopAtLimit", logs(0, 360, 120, 1200), {}, 1200 + 600, TaperSource::Logs, true, 0},
        EstimateCase{"JustBelowTheLimit", logs(0, 359, 119, 1200), {}, 1200 + 595, TaperSource::Logs, false, 0},
        // A mid diameter stands in for a missing butt diameter, at half the first log.
        EstimateCase{"MidDiameter",
                     [] {
                       auto m = logs(0, 0, 100, 1000);
                       m.lowerDiameter = 280, m.lowerHeight = 200;
                       return m;
                     }(),
                     {}, 1000 + 100 / 22.5 * 100, TaperSource::Logs, false, 0},
        // 85 mm/m is implausible: bounded to 30.
        EstimateCase{"SteepTaperBounded", logs(0, 400, 60, 400), {}, 400 + 200, TaperSource::Logs, false, 0},
        // 1 mm/m is implausible: bounded to 12.
        EstimateCase{"FlatTaperBounded", logs(0, 110, 100, 1000), {}, 1000 + 100 / 12.0 * 100, TaperSource::Logs,
                     false, 0},
        // The logs say 14.5 mm/m, but the top narrows at least as fast as the stem does
        // from breast height: (340 - 198) / 9.2 m = 15.4 mm/m.
        EstimateCase{"AtLeastTheStemsMeanTaper", logs(340, 350, 198, 1050), {}, 1050 + 198 / (142 / 9.2) * 100,
                     TaperSource::Logs, true, 0},
        // No logs: the species' height-diameter curve.
        EstimateCase{"SpeciesCurve", logs(250, 0, 0, 0), {}, kPine250, TaperSource::SpeciesCurve, false, 0},
        // A top diameter without anything below it: the curve, never below the last cut.
        EstimateCase{"CurveNotBelowLastCut", logs(250, 0, 90, 2500), {}, 2500, TaperSource::SpeciesCurve, false, 0},
        // The profile says 200 mm at breast height against a DBH of 260 (23 % off): corrected,
        // and the corrected DBH sets the mean-taper bound.
        EstimateCase{"DbhCorrected", logs(260, 0, 80, 1200), straightProfile(219.5, 15, 1300),
                     1200 + 80.0 / 15 * 100, TaperSource::Profile, false, 200},
        // 240 against 200 is 20 % off: not more than the threshold.
        EstimateCase{"DbhWithinThreshold", logs(240, 0, 80, 1200), straightProfile(219.5, 15, 1300),
                     1200 + 80.0 / 15 * 100, TaperSource::Profile, false, 0},
        // No top diameter on the last log: the profile's diameter at the last cut.
        EstimateCase{"TopFromProfile", logs(300, 0, 0, 1600), straightProfile(320, 15, 1700),
                     1600 + 80.0 / 15 * 100, TaperSource::Profile, false, 0}),
    [](const ::testing::TestParamInfo<EstimateCase>& i) { return std::string(i.param.name); });

TEST(StemEstimate, ProfileDiameterInterpolatesInsideOnly) {
  std::vector<ProfilePoint> p = {{0, 300}, {100, 280}, {200, 250}};
  EXPECT_DOUBLE_EQ(quorvik::profileDiameterAt(p, 150), 265);
  EXPECT_DOUBLE_EQ(quorvik::profileDiameterAt(p, 100), 280);
  EXPECT_EQ(quorvik::profileDiameterAt(p, 201), 0);
  EXPECT_EQ(quorvik::profileDiameterAt({}, 10), 0);
}

// ---------------------------------------------------------------------------
// Documents.

// A hand-made document; stems and the object's Extension are given as markup.
std::string documentXml(const std::string& stems, const std::string& objectExtension = "",
                        const std::string& prefix = "") {
  const std::string p = prefix.empty() ? "" : prefix + ":";
  const std::string ns = prefix.empty() ? " xmlns=\"urn:quillane:stanford2010\"" : " xmlns:" + prefix + "=\"urn:x\"";
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + p + "HarvestedProduction" + ns + ">\n  <" + p +
                  "Machine>\n    <" + p + "ObjectDefinition><" + p + "ObjectKey>1</" + p + "ObjectKey><" + p +
                  "ContractNumber>77</" + p + "ContractNumber>" + objectExtension + "</" + p +
                  "ObjectDefinition>\n";
  const char* infos[] = {"1", "2", "4", "M", "3"};
  for (int k = 1; k <= 5; ++k)
    s += "    <" + p + "SpeciesGroupDefinition><" + p + "SpeciesGroupKey>" + std::to_string(k) + "</" + p +
         "SpeciesGroupKey><" + p + "SpeciesGroupInfo>" + infos[k - 1] + "</" + p + "SpeciesGroupInfo></" + p +
         "SpeciesGroupDefinition>\n";
  return s + stems + "  </" + p + "Machine>\n</" + p + "HarvestedProduction>\n";
}

std::string logXml(int butt, int top, int length) {
  return "<Log><LogMeasurement><LogDiameter logDiameterCategory=\"Butt ob\">" + std::to_string(butt) +
         "</LogDiameter><LogDiameter logDiameterCategory=\"Top ob\">" + std::to_string(top) +
         "</LogDiameter><LogLength>" + std::to_string(length) + "</LogLength></LogMeasurement></Log>";
}

// One stem: `beforeProcessed` goes between the coordinates and the processed-stem element.
std::string stemXml(int key, const std::string& category, const std::string& beforeProcessed,
                    const std::string& processedContent) {
  std::string proc = category == "MultiTreeProcessing" ? "MultiTreeProcessedStem" : "SingleTreeProcessedStem";
  return "    <Stem><StemKey>" + std::to_string(key) + "</StemKey><SpeciesGroupKey>2</SpeciesGroupKey>" +
         "<ProcessingCategory>" + category + "</ProcessingCategory>" +
         "<StemCoordinates><Latitude>60.1</Latitude><Longitude>15.1</Longitude></StemCoordinates>" +
         beforeProcessed + "<" + proc + ">" + processedContent + "</" + proc + "></Stem>\n";
}

// The profile markup of straightProfile.
std::string profileXml(double butt, double taperPerM, double to) {
  std::string s = "<StemDiameters diameterCategory=\"Over bark\">";
  for (const auto& p : straightProfile(butt, taperPerM, to))
    s += "<DiameterValue diameterPosition=\"" + quorvik::numText(p.height) + "\">" +
         quorvik::numText(std::round(p.diameter)) + "</DiameterValue>";
  return s + "</StemDiameters>";
}

// Removes what the processor adds, KESTROM and KESTROMResults, and every
// Extension empty then (an empty one of the original cannot be told from a
// new one, so the comparison drops those on both sides).
void stripResults(pugi::xml_node n) {
  for (pugi::xml_node c = n.first_child(); c;) {
    pugi::xml_node next = c.next_sibling();
    if (isElement(c, "KESTROM") || isElement(c, "KESTROMResults")) {
      n.remove_child(c);
    } else {
      stripResults(c);
      if (isElement(c, "Extension") && !c.first_child()) n.remove_child(c);
    }
    c = next;
  }
}

// Same names, attributes, texts and order below a and b.
void expectSameTree(const pugi::xml_node& a, const pugi::xml_node& b, const std::string& where) {
  ASSERT_EQ(std::string(a.name()), std::string(b.name())) << where;
  ASSERT_EQ(std::string(a.value()), std::string(b.value())) << where;
  auto aa = a.first_attribute();
  auto ba = b.first_attribute();
  for (; aa && ba; aa = aa.next_attribute(), ba = ba.next_attribute()) {
    ASSERT_EQ(std::string(aa.name()), std::string(ba.name())) << where;
    ASSERT_EQ(std::string(aa.value()), std::string(ba.value())) << where;
  }
  ASSERT_EQ(static_cast<bool>(aa), static_cast<bool>(ba)) << where;
  auto ac = a.first_child();
  auto bc = b.first_child();
  for (; ac && bc; ac = ac.next_sibling(), bc = bc.next_sibling())
    expectSameTree(ac, bc, where + "/" + a.name());
  ASSERT_EQ(static_cast<bool>(ac), static_cast<bool>(bc)) << where << "/" << a.name() << " child count";
}

// The processed document holds everything the original did, in the same order.
void expectOriginalKept(const std::string& original, const std::string& processed) {
  pugi::xml_document a, b;
  ASSERT_TRUE(a.load_string(original.c_str()));
  ASSERT_TRUE(b.load_string(processed.c_str()));
  stripResults(a);
  stripResults(b);
  expectSameTree(a, b, "");
}

// Every byte of the original is still there, in order: only insertions were made.
bool onlyInserted(const std::string& original, const std::string& processed) {
  size_t i = 0;
  for (size_t j = 0; j < processed.size() && i < original.size(); ++j)
    if (processed[j] == original[i]) ++i;
  return i == original.size();
}

bool processedCategory(std::string_view c) { return c == "SingleTreeProcessing" || c == "MultiTreeProcessing"; }

// Every processed stem of the first Machine read through the workspace's
// header positions, as stem preparation reads them.
struct StemResult {
  bool multi = false;
  double treeHeight = -1, volume = -1, dbhCorrected = -1;
  int joined = -1, noTop = -1;  // -1 absent
  double heightLastCut = 0;
  std::vector<std::string> names;  // StemInfo's children in order
};

std::vector<StemResult> readResults(const fs::path& file) {
  quorvik::HprDocument doc;
  const quorvik::FileResult loaded = quorvik::loadHprDocument(file, doc);
  EXPECT_TRUE(loaded) << loaded.reason;
  WorkspaceFixture f;
  auto w = f.workspace();
  w->ReadHpr(doc);
  EXPECT_TRUE(w->Kestrom);
  const auto& idx = w->stamInfoIndex;
  std::vector<StemResult> out;
  for (std::size_t i = 0; i < doc.stemCount(); ++i) {
    const pugi::xml_node stem = doc.stem(i);
    std::string_view cat = quorvik::trim(childText(stem, "ProcessingCategory"));
    pugi::xml_node results = child(child(stem, "Extension"), "KESTROMResults");
    if (!processedCategory(cat)) {
      EXPECT_FALSE(results) << "felled stem got results";
      continue;
    }
    pugi::xml_node info = child(results, "StemInfo");
    EXPECT_TRUE(info) << "processed stem without results";
    StemResult r;
    r.multi = cat == "MultiTreeProcessing";
    std::vector<pugi::xml_node> values;
    for (pugi::xml_node c = info.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) values.push_back(c), r.names.emplace_back(localName(c));
    const int q = r.multi ? 1 : 0;
    bool corrected = static_cast<bool>(child(info, "DBHCorrected"));
    auto at = [&](int pos) -> pugi::xml_node {
      return pos >= 0 && pos < static_cast<int>(values.size()) ? values[static_cast<size_t>(pos)] : pugi::xml_node();
    };
    auto flag = [](const pugi::xml_node& n) { return n ? (std::string(n.child_value()) == "true" ? 1 : 0) : -1; };
    r.treeHeight = number(at(idx[static_cast<size_t>(q)]));
    r.joined = flag(at(idx[static_cast<size_t>(6 + q)]));
    r.noTop = flag(at(idx[static_cast<size_t>(8 + q)]));
    if (corrected) r.dbhCorrected = number(at(idx[static_cast<size_t>(10 + q)]));
    r.volume = number(at(idx[static_cast<size_t>(12 + q)] + (corrected ? 1 : 0)));
    pugi::xml_node processed = child(stem, r.multi ? "MultiTreeProcessedStem" : "SingleTreeProcessedStem");
    quorvik::forEachChild(processed, "Log", [&](const pugi::xml_node& log) {
      r.heightLastCut += number(child(child(log, "LogMeasurement"), "LogLength"));
    });
    out.push_back(r);
  }
  return out;
}

// The layout each stem's StemInfo must have.
void expectLayout(const StemResult& r) {
  std::vector<std::string> expected = {"TreeHeight"};
  if (!r.multi) expected.insert(expected.end(), {"StemJoined", "NoTop"});
  if (r.dbhCorrected >= 0) expected.push_back("DBHCorrected");
  expected.push_back("Volume");
  EXPECT_EQ(r.names, expected);
  EXPECT_GT(r.treeHeight, 0);
  EXPECT_GE(r.volume, 0);
  if (r.multi) {
    EXPECT_EQ(r.joined, -1);
    EXPECT_EQ(r.noTop, -1);
  } else {
    EXPECT_EQ(r.joined, 0);
    EXPECT_NE(r.noTop, -1);
  }
}

class RealFileTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RealFileTest, KeepsEverythingAndAddsResultsWhereTheReaderLooks) {
  TempDir dir;
  fs::path file = dir.copy(quorvik::testing::realHpr(GetParam()));
  const std::string original = readBytes(file);
  ASSERT_TRUE(KestromProcessor().ProcessFile(dir.path / quorvik::stemCorrectionSettingsFile, file).success());
  const std::string processed = readBytes(file);

  // Byte-order mark and declaration exactly as they were; no leftovers in the folder.
  size_t declEnd = original.find("?>");
  ASSERT_NE(declEnd, std::string::npos);
  EXPECT_EQ(processed.substr(0, declEnd + 2), original.substr(0, declEnd + 2));
  EXPECT_EQ(filesIn(dir.path).size(), 2u);  // the document and the created settings file
  expectOriginalKept(original, processed);
  EXPECT_TRUE(onlyInserted(original, processed));

  auto results = readResults(file);
  ASSERT_FALSE(results.empty());
  for (const auto& r : results) {
    expectLayout(r);
    EXPECT_GT(r.treeHeight, r.heightLastCut);
    EXPECT_LT(r.treeHeight, 4500);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealFileTest,
                         ::testing::Values("HPR_V0201_MaxiXplorer_0310_20170309.hpr",       // Extension per stem
                                           "HPR_V0300_TimberMaticH_020125_20210211.hpr",    // BOM, felled stems
                                           "HPR_V0303_MaxiXplorer_031900_20200320_MTPS.hpr",  // multi-tree, profiles
                                           "HPR_V0303_MaxiXplorer_0324_20220424.hpr",
                                           "HPR_V0306_TimberMaticH_021015_20241119.hpr"));  // BOM, no Extension

// The workspace's own reading of stems takes the processor's values over.
TEST(StemCorrectionDocument, StemPreparationReadsTheValues) {
  TempDir dir;
  fs::path file = dir.copy(quorvik::testing::realHpr("HPR_V0303_MaxiXplorer_031900_20200320_MTPS.hpr"));
  ASSERT_TRUE(KestromProcessor().ProcessFile(dir.path / "settings.xml", file).success());
  auto results = readResults(file);

  quorvik::HprDocument doc;
  const quorvik::FileResult loaded = quorvik::loadHprDocument(file, doc);
  ASSERT_TRUE(loaded) << loaded.reason;
  WorkspaceFixture f;
  auto w = f.workspace();
  w->ReadHpr(doc);
  w->ReadStems(doc);
  ASSERT_EQ(w->stems.size(), results.size());
  bool sawMulti = false, sawNoTop = false;
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(w->stems[i].tradhojd, static_cast<int>(results[i].treeHeight));
    EXPECT_EQ(w->stems[i].topplos, results[i].noTop == 1);
    sawMulti |= results[i].multi;
    sawNoTop |= results[i].noTop == 1;
  }
  EXPECT_TRUE(sawMulti);
  EXPECT_TRUE(sawNoTop);
}

// Stems placed where the schema and the readers expect them, in hand-made layouts.
TEST(StemCorrectionDocument, PlacesResultsInEveryLayout) {
  const std::string logs = logXml(300, 90, 1000);
  std::string stems =
      // 1: no Extension: a new one right after the coordinates, before BoomPositioning.
      stemXml(1, "SingleTreeProcessing", "<BoomPositioning><BoomAngle>90</BoomAngle></BoomPositioning>",
              "<DBH>250</DBH>" + logs) +
      // 2: an Extension read by position (SessionId first): results go last.
      stemXml(2, "SingleTreeProcessing",
              "<Extension note=\"a>b\"><SessionId>7</SessionId><MachineBearing>10</MachineBearing></Extension>",
              "<DBH>250</DBH>" + logs) +
      // 3: an empty Extension written as <Extension/>; a comment beside it.
      stemXml(3, "MultiTreeProcessing", "<!-- bunch --><Extension/>", "<DBH>90</DBH>" + logXml(150, 60, 300)) +
      // 4: felled only: untouched.
      "    <Stem><StemKey>4</StemKey><ProcessingCategory>SingleTreeFelling</ProcessingCategory>"
      "<SingleTreeFelledStem><DBH>200</DBH></SingleTreeFelledStem></Stem>\n" +
      // 5: the profile says 200 mm at breast height against DBH 300: DBHCorrected.
      stemXml(5, "SingleTreeProcessing", "", "<DBH>300</DBH>" + profileXml(219.5, 15, 1300) + logXml(220, 80, 1200)) +
      // 6: the same for a multi-tree stem.
      stemXml(6, "MultiTreeProcessing", "", "<DBH>300</DBH>" + profileXml(219.5, 15, 1300) + logXml(220, 80, 1200));
  // 7: Extension as the very last thing of the document's last stem, then a trailing comment.
  stems += "    <Stem><StemKey>7</StemKey><ProcessingCategory>SingleTreeProcessing</ProcessingCategory>"
           "<SingleTreeProcessedStem><DBH>200</DBH>" + logXml(220, 130, 800) +
           "</SingleTreeProcessedStem><Extension><X>1</X></Extension></Stem>\n";
  const std::string original =
      documentXml(stems, "<Extension><Other>keep</Other></Extension>") + "<!-- written by hand -->\n";

  TempDir dir;
  fs::path file = dir.write("layout.hpr", original);
  ASSERT_TRUE(KestromProcessor().ProcessFile(dir.path / "settings.xml", file).success());
  const std::string processed = readBytes(file);
  expectOriginalKept(original, processed);
  EXPECT_TRUE(onlyInserted(original, processed));

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(processed.c_str()));
  pugi::xml_node machine = child(doc.document_element(), "Machine");
  pugi::xml_node objExt = child(child(machine, "ObjectDefinition"), "Extension");
  EXPECT_EQ(std::string(objExt.first_child().name()), "Other");
  EXPECT_EQ(std::string(objExt.last_child().name()), "KESTROM");

  std::vector<pugi::xml_node> stemNodes;
  quorvik::forEachChild(machine, "Stem", [&](const pugi::xml_node& s) { stemNodes.push_back(s); });
  ASSERT_EQ(stemNodes.size(), 7u);
  auto extOf = [](const pugi::xml_node& s) { return child(s, "Extension"); };
  EXPECT_EQ(std::string(extOf(stemNodes[0]).previous_sibling().name()), "StemCoordinates");
  EXPECT_EQ(std::string(extOf(stemNodes[0]).next_sibling().name()), "BoomPositioning");
  EXPECT_EQ(std::string(extOf(stemNodes[1]).first_child().name()), "SessionId");
  EXPECT_EQ(std::string(extOf(stemNodes[1]).last_child().name()), "KESTROMResults");
  EXPECT_EQ(std::string(extOf(stemNodes[1]).attribute("note").value()), "a>b");
  EXPECT_TRUE(child(extOf(stemNodes[2]), "KESTROMResults"));
  EXPECT_FALSE(extOf(stemNodes[3]));
  EXPECT_EQ(std::string(extOf(stemNodes[6]).last_child().name()), "KESTROMResults");

  auto results = readResults(file);
  ASSERT_EQ(results.size(), 6u);
  for (const auto& r : results) expectLayout(r);
  EXPECT_EQ(results[0].dbhCorrected, -1);
  EXPECT_EQ(results[2].dbhCorrected, -1);
  EXPECT_EQ(results[3].dbhCorrected, 200);  // stem 5, single
  EXPECT_EQ(results[4].dbhCorrected, 200);  // stem 6, multi
  EXPECT_EQ(results[5].noTop, 1);           // 130 mm top
  EXPECT_EQ(results[0].noTop, 0);
  // The cone of the top: 90 mm at the last cut, reaching up to the tree height.
  double len = (results[0].treeHeight - 1000) / 100;
  EXPECT_NEAR(results[0].volume, 3.14159265 / 12 * 0.09 * 0.09 * len, 1e-5);
}

TEST(StemCorrectionDocument, NewElementsTakeTheDocumentsNamespace) {
  TempDir dir;
  std::string stems = "    <sf:Stem><sf:StemKey>1</sf:StemKey><sf:ProcessingCategory>SingleTreeProcessing"
                      "</sf:ProcessingCategory><sf:SingleTreeProcessedStem><sf:DBH>200</sf:DBH>"
                      "</sf:SingleTreeProcessedStem></sf:Stem>\n";
  fs::path file = dir.write("prefixed.hpr", documentXml(stems, "", "sf"));
  ASSERT_TRUE(KestromProcessor().ProcessFile(dir.path / "settings.xml", file).success());
  const std::string processed = readBytes(file);
  EXPECT_NE(processed.find("<sf:Extension><sf:KESTROM>"), std::string::npos);
  EXPECT_NE(processed.find("<sf:Extension><sf:KESTROMResults><sf:StemInfo><sf:TreeHeight>"), std::string::npos);
  EXPECT_EQ(processed.find("<KESTROM"), std::string::npos);
}

// A one-byte encoding other than UTF-8 (ISO-8859-1) is spliced like UTF-8: its bytes stay as they were.
TEST(StemCorrectionDocument, KeepsAnotherEncoding) {
  std::string doc = documentXml(stemXml(1, "SingleTreeProcessing", "", "<DBH>250</DBH>" + logXml(300, 90, 1000)));
  doc.replace(doc.find("utf-8"), 5, "ISO-8859-1");
  doc.replace(doc.find("<ContractNumber>77"), 18, "<ContractNumber>Skogsg\xE5rd");
  TempDir dir;
  fs::path file = dir.write("latin1.hpr", doc);
  ASSERT_TRUE(KestromProcessor().ProcessFile(dir.path / "settings.xml", file).success());
  const std::string processed = readBytes(file);
  EXPECT_EQ(processed.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
  EXPECT_TRUE(onlyInserted(doc, processed));
  auto results = readResults(file);
  ASSERT_EQ(results.size(), 1u);
  expectLayout(results[0]);
}

// UTF-16 with its byte-order mark stays UTF-16 with it.
TEST(StemCorrectionDocument, KeepsUtf16) {
  std::string doc = documentXml(stemXml(1, "SingleTreeProcessing", "", "<DBH>250</DBH>" + logXml(300, 90, 1000)));
  doc.replace(doc.find("utf-8"), 5, "UTF-16");
  doc.replace(doc.find("<ContractNumber>77"), 18, "<ContractNumber>Skogsg\xE5rd");  // one byte per character here
  std::string utf16 = "\xFF\xFE";
  for (char c : doc) utf16 += c, utf16 += '\0';  // every character below U+0100: UTF-16LE is the byte and a zero
  TempDir dir;
  fs::path file = dir.write("utf16.hpr", utf16);
  ASSERT_TRUE(KestromProcessor().ProcessFile(dir.path / "settings.xml", file).success());
  const std::string processed = readBytes(file);
  ASSERT_GE(processed.size(), utf16.size());
  EXPECT_EQ(processed.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(processed.find(std::string("g\0\xE5\0r\0d\0", 8)), std::string::npos);
  auto results = readResults(file);
  ASSERT_EQ(results.size(), 1u);
  expectLayout(results[0]);
}

TEST(StemCorrectionDocument, SecondRunChangesNothing) {
  TempDir dir;
  fs::path file = dir.copy(quorvik::testing::realHpr("HPR_V0303_MaxiXplorer_0324_20220424.hpr"));
  KestromProcessor p;
  ASSERT_TRUE(p.ProcessFile(dir.path / "settings.xml", file).success());
  const std::string once = readBytes(file);
  ASSERT_TRUE(p.ProcessFile(dir.path / "settings.xml", file).success());
  EXPECT_EQ(readBytes(file), once);
}

// The bytes handed to the opening are the file's bytes as it is left, when
// processed and when found processed already. A failure, and a file read
// stem by stem, hand over nothing.
TEST(StemCorrectionDocument, KeptBytesAreWhatTheFileHolds) {
  TempDir dir;
  const fs::path settings = dir.path / "settings.xml";
  fs::path file = dir.copy(quorvik::testing::realHpr("HPR_V0303_MaxiXplorer_0324_20220424.hpr"));
  KestromProcessor p;
  for (const char* run : {"processed", "found processed"}) {
    quorvik::DocumentBytes kept;
    ASSERT_TRUE(p.ProcessKeeping(settings, file, kept).success()) << run;
    ASSERT_TRUE(kept) << run;
    EXPECT_TRUE(kept.view() == readBytes(file)) << run;
  }

  // A file read stem by stem is not held twice: processed, and read from the file.
  setenv("QUORVIK_STEM_BY_STEM_FROM", "1000", 1);
  fs::path large =
      dir.write("large.hpr", readBytes(quorvik::testing::realHpr("HPR_V0201_MaxiXplorer_0310_20170309.hpr")));
  quorvik::DocumentBytes none;
  const ProcessResult processedLarge = p.ProcessKeeping(settings, large, none);
  unsetenv("QUORVIK_STEM_BY_STEM_FROM");
  EXPECT_TRUE(processedLarge.success()) << processedLarge.message;
  EXPECT_FALSE(none);
  EXPECT_NE(readBytes(large).find("KESTROM"), std::string::npos);

  struct Refused {
    const char* name;
    std::string content;
    fs::perms perms;
  };
  for (const Refused& c : {Refused{"malformed.hpr", documentXml("").substr(0, 200), fs::perms::owner_all},
                           Refused{"readonly.hpr", documentXml(""), fs::perms::owner_read}}) {
    fs::path bad = dir.write(c.name, c.content);
    fs::permissions(bad, c.perms);
    quorvik::DocumentBytes kept = quorvik::DocumentBytes::allocate(4);
    EXPECT_FALSE(p.ProcessKeeping(settings, bad, kept).success()) << c.name;
    EXPECT_FALSE(kept) << c.name;
    EXPECT_EQ(readBytes(bad), c.content) << c.name;
  }
}

// One processor keeps the room of a file's bytes for the next file: a smaller
// file after a larger one is processed exactly as by a fresh processor.
TEST(StemCorrectionDocument, OneProcessorForManyFilesGivesWhatFreshOnesGive) {
  TempDir shared, fresh;
  const char* names[] = {"HPR_V0303_MaxiXplorer_031900_20200320_MTPS.hpr", "HPR_V0303_MaxiXplorer_0324_20220424.hpr",
                         "HPR_V0201_MaxiXplorer_0310_20170309.hpr"};
  KestromProcessor one;
  for (const char* name : names) {
    fs::path a = shared.copy(quorvik::testing::realHpr(name));
    fs::path b = fresh.copy(quorvik::testing::realHpr(name));
    ASSERT_TRUE(one.ProcessFile(shared.path / "settings.xml", a).success());
    ASSERT_TRUE(KestromProcessor().ProcessFile(fresh.path / "settings.xml", b).success());
    EXPECT_EQ(readBytes(a), readBytes(b)) << name;
  }
}

// ---------------------------------------------------------------------------
// Failures leave the document as it was.

struct FailureCase {
  const char* name;
  std::string content;
};

// Printed as its name in the test listing, not as the record's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StemCorrectionFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StemCorrectionFailureTest, FailsAndLeavesTheFileUntouched) {
  TempDir dir;
  fs::path file = dir.write("bad.hpr", GetParam().content);
  fs::path settings = dir.path / "settings.xml";
  KestromSettings defaults;
  quorvik::saveKestromSettings(settings, defaults);
  const ProcessResult r = KestromProcessor().ProcessFile(settings, file);
  ASSERT_FALSE(r.success()) << "processed";
  EXPECT_EQ(r.result.status, quorvik::FileStatus::Malformed) << r.message;
  EXPECT_NE(r.message.find("bad.hpr"), std::string::npos) << r.message;
  EXPECT_EQ(readBytes(file), GetParam().content);
  EXPECT_EQ(filesIn(dir.path).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StemCorrectionFailureTest,
    ::testing::Values(FailureCase{"Truncated", documentXml("").substr(0, 200)},
                      FailureCase{"Empty", ""},
                      FailureCase{"MismatchedEndTag", documentXml("    <Stem><StemKey>1</StemKey></Stemm>\n")},
                      FailureCase{"UnquotedAttribute", documentXml("    <Stem a=1></Stem>\n")},
                      FailureCase{"TextAfterRoot", documentXml("") + "trailing"},
                      FailureCase{"UnclosedComment", documentXml("    <!-- no end\n")},
                      FailureCase{"NotProduction", "<?xml version=\"1.0\"?><Other><Machine/></Other>"},
                      FailureCase{"NoObjectDefinition",
                                  "<HarvestedProduction><Machine><Stem/></Machine></HarvestedProduction>"}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

TEST(StemCorrectionFailure, MissingDocumentFails) {
  TempDir dir;
  const ProcessResult r = KestromProcessor().ProcessFile(dir.path / "settings.xml", dir.path / "none.hpr");
  EXPECT_EQ(r.result.status, quorvik::FileStatus::Unreadable);
  EXPECT_EQ(r.hprPath, dir.path / "none.hpr");
  EXPECT_EQ(r.result.byteOffset, -1);
  EXPECT_NE(r.message.find("none.hpr"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find(r.result.reason), std::string::npos) << r.message;
}

// A document that is not well-formed is refused at the byte where it goes
// wrong, and the result names that byte; a fault not tied to a place has none.
TEST(StemCorrectionFailure, AMalformedDocumentGivesTheByteWhereItWentWrong) {
  struct Case {
    const char* name;
    std::string content;
    std::string at;  // the text the offset points at; empty: no offset
  };
  const Case cases[] = {
      {"MismatchedEndTag", documentXml("    <Stem><StemKey>1</StemKey></Stemm>\n"), "</Stemm>"},
      {"UnquotedAttribute", documentXml("    <Stem a=1></Stem>\n"), "1></Stem>"},
      {"NotProduction", "<?xml version=\"1.0\"?><Other><Machine/></Other>", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path settings = dir.path / "settings.xml";
    quorvik::saveKestromSettings(settings, KestromSettings{});
    const fs::path file = dir.write("bad.hpr", c.content);
    const ProcessResult r = KestromProcessor().ProcessFile(settings, file);
    ASSERT_FALSE(r.success()) << c.name;
    EXPECT_EQ(r.result.status, quorvik::FileStatus::Malformed) << c.name;
    EXPECT_EQ(r.hprPath, file) << c.name;
    const std::int64_t expected = c.at.empty() ? -1 : static_cast<std::int64_t>(c.content.find(c.at));
    EXPECT_EQ(r.result.byteOffset, expected) << c.name << ": " << r.result.reason;
    if (expected >= 0) {
      EXPECT_NE(r.result.reason.find("at byte " + std::to_string(expected)), std::string::npos) << r.result.reason;
    }
    EXPECT_EQ(r.message, "Stem correction of " + file.string() + " failed: " + r.result.reason) << c.name;
  }
}

TEST(StemCorrectionFailure, ReadOnlyFolderLeavesTheFile) {
  TempDir dir;
  fs::path file = dir.copy(quorvik::testing::realHpr("HPR_V0303_MaxiXplorer_0324_20220424.hpr"));
  fs::path settings = dir.path / "settings.xml";
  quorvik::saveKestromSettings(settings, KestromSettings{});
  const std::string original = readBytes(file);
  fs::permissions(dir.path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  bool writable = static_cast<bool>(std::ofstream(dir.path / "probe"));
  if (!writable) {
    EXPECT_FALSE(KestromProcessor().ProcessFile(settings, file).success());
    EXPECT_EQ(readBytes(file), original);
  }
  fs::permissions(dir.path, fs::perms::owner_all, fs::perm_options::add);
  if (writable) GTEST_SKIP() << "the folder stays writable for this user";
  EXPECT_EQ(filesIn(dir.path).size(), 2u);
}

// A write that fails halfway (a full disk) leaves the old content and no new file.
TEST(StemCorrectionFailure, FailedWriteLeavesTheOldContent) {
  TempDir dir;
  fs::path file = dir.write("doc.hpr", "old content");
  EXPECT_THROW(quorvik::writeFileReplacing(file,
                                           [](std::ostream& out) {
                                             out << "half of the new";
                                             throw std::runtime_error("disk full");
                                           }),
               std::runtime_error);
  EXPECT_EQ(readBytes(file), "old content");
  EXPECT_EQ(filesIn(dir.path).size(), 1u);
  quorvik::writeFileReplacing(file, [](std::ostream& out) { out << "new content"; });
  EXPECT_EQ(readBytes(file), "new content");
  EXPECT_EQ(filesIn(dir.path).size(), 1u);
}

// The processor's writer takes the new content as pieces: every piece lands
// in order across many system calls, and a write the system refuses (here a
// file-size limit) leaves the old file and no temporary file behind.
TEST(StemCorrectionFailure, PiecesAreWrittenInOrderOrNotAtAll) {
  TempDir dir;
  fs::path file = dir.write("doc.hpr", "old content");
  std::vector<std::string> texts;
  std::string expected;
  for (int k = 0; k < 1500; ++k) {
    texts.push_back(k % 7 == 0 ? std::string() : "<p" + std::to_string(k) + "/>");
    expected += texts.back();
  }
  const std::vector<std::string_view> pieces(texts.begin(), texts.end());
  quorvik::writeFileReplacing(file, pieces);
  EXPECT_EQ(readBytes(file), expected);

  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(quorvik::writeFileReplacing(file, pieces), std::runtime_error);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(readBytes(file), expected);
  EXPECT_EQ(filesIn(dir.path).size(), 1u);
}

// ---------------------------------------------------------------------------
// Hostile folders and files: the rewrite never writes where a planted link
// points, keeps the file's mode, refuses links and read-only files, and
// clears what a killed run left behind.

std::string oneStemDocument(const std::string& logs) {
  return documentXml(stemXml(1, "SingleTreeProcessing", "", "<DBH>250</DBH>" + logs));
}

TEST(StemCorrectionRewrite, PlantedLinksAreNeverFollowedAndStaleTemporariesGo) {
  TempDir dir;
  const fs::path settings = dir.path / "settings.xml";
  quorvik::saveKestromSettings(settings, KestromSettings{});
  const fs::path file = dir.write("in.hpr", oneStemDocument(logXml(300, 200, 500)));
  const fs::path victim = dir.write("victim.txt", "precious");
  // Links at the names an older naming would have picked, and at names of
  // this naming from a process that no longer runs.
  const std::string gone = std::to_string(2147483647 - 11);
  const std::vector<std::string> planted = {"in.hpr.kestrom-0.tmp", "in.hpr.kestrom-1.tmp",
                                            "in.hpr.kestrom-" + gone + "-aaaaaa.tmp"};
  for (const auto& name : planted) fs::create_symlink(victim, dir.path / name);
  dir.write("in.hpr.kestrom-" + gone + "-bbbbbb.tmp", "half a document");

  ASSERT_TRUE(KestromProcessor().ProcessFile(settings, file).success());
  EXPECT_EQ(readBytes(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_NE(readBytes(file).find("KESTROMResults"), std::string::npos);
  // The stale ones of this naming are gone, the others left as they are.
  std::vector<fs::path> expected = {"in.hpr", "in.hpr.kestrom-0.tmp", "in.hpr.kestrom-1.tmp", "settings.xml",
                                    "victim.txt"};
  std::vector<fs::path> found = filesIn(dir.path);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
}

TEST(StemCorrectionRewrite, KeepsTheFilesMode) {
  for (fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0664)}) {
    TempDir dir;
    const fs::path settings = dir.path / "settings.xml";
    quorvik::saveKestromSettings(settings, KestromSettings{});
    const fs::path file = dir.write("in.hpr", oneStemDocument(logXml(300, 200, 500)));
    fs::permissions(file, mode);
    ASSERT_TRUE(KestromProcessor().ProcessFile(settings, file).success());
    EXPECT_NE(readBytes(file).find("KESTROMResults"), std::string::npos);
    EXPECT_EQ(fs::status(file).permissions(), mode);
  }
}

// A file the user made read-only, and a link, are read as they are: the
// processor says why and changes nothing.
TEST(StemCorrectionRewrite, ReadOnlyFilesAndLinksAreLeftAsTheyAre) {
  struct Case {
    const char* name;
    const char* reason;
    bool link;
    fs::perms mode;
  };
  const Case cases[] = {
      {"ReadOnly", "read-only", false, fs::perms(0444)},
      {"OwnerReadOnly", "read-only", false, fs::perms(0466)},
      {"Link", "symbolic link", true, fs::perms(0644)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path settings = dir.path / "settings.xml";
    quorvik::saveKestromSettings(settings, KestromSettings{});
    const std::string doc = oneStemDocument(logXml(300, 200, 500));
    fs::path target = dir.write("real.hpr", doc);
    fs::permissions(target, c.mode);
    fs::path file = target;
    if (c.link) {
      file = dir.path / "in.hpr";
      fs::create_symlink(target, file);
    }
    const ProcessResult r = KestromProcessor().ProcessFile(settings, file);
    if (r.success()) {
      ADD_FAILURE() << c.name << ": processed";
    } else {
      // The document is readable; it is refused for being unwritable.
      EXPECT_EQ(r.result.status, quorvik::FileStatus::Unwritable) << c.name;
      EXPECT_NE(r.message.find(c.reason), std::string::npos) << c.name << ": " << r.message;
    }
    EXPECT_EQ(readBytes(target), doc) << c.name;
    EXPECT_EQ(fs::status(target).permissions(), c.mode) << c.name;
    EXPECT_EQ(fs::is_symlink(file), c.link) << c.name;
  }
}

// A rewrite the system refuses half-way says why (the system's own words)
// and leaves the document and no temporary file.
TEST(StemCorrectionRewrite, AFailedRewriteGivesTheReason) {
  TempDir dir;
  const fs::path settings = dir.path / "settings.xml";
  quorvik::saveKestromSettings(settings, KestromSettings{});
  std::string logs;
  for (int k = 0; k < 40; ++k) logs += logXml(300, 200, 500);
  const std::string doc = oneStemDocument(logs);
  const fs::path file = dir.write("in.hpr", doc);
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = doc.size();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const ProcessResult r = KestromProcessor().ProcessFile(settings, file);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(r.result.status, quorvik::FileStatus::Unwritable);
  const std::string& what = r.message;
  EXPECT_NE(what.find("File too large"), std::string::npos) << what;
  EXPECT_NE(what.find("in.hpr"), std::string::npos) << what;
  EXPECT_EQ(readBytes(file), doc);
  EXPECT_EQ(filesIn(dir.path).size(), 2u);
}

// Values no machine writes: each is read as a missing value, and every
// result written is a plain finite number of sane size.
TEST(StemCorrectionRewrite, HostileNumbersGiveNoGarbage) {
  struct Case {
    const char* name;
    std::string length, diameter;
  };
  const Case cases[] = {
      {"HugeLength", "1e308", "200"},       {"InfiniteLength", "inf", "200"},
      {"NanLength", "nan", "200"},          {"ThirtyDigits", std::string(30, '9'), "200"},
      {"NegativeHuge", "-1e308", "200"},    {"InfiniteDiameter", "500", "inf"},
      {"HugeDiameter", "500", "1e300"},     {"Infinity", "infinity", "-inf"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path settings = dir.path / "settings.xml";
    quorvik::saveKestromSettings(settings, KestromSettings{});
    const std::string log = "<Log><LogMeasurement><LogDiameter logDiameterCategory=\"Butt ob\">300</LogDiameter>"
                            "<LogDiameter logDiameterCategory=\"Top ob\">" + c.diameter +
                            "</LogDiameter><LogLength>" + c.length + "</LogLength></LogMeasurement></Log>";
    const fs::path file = dir.write("in.hpr", oneStemDocument(log));
    ASSERT_TRUE(KestromProcessor().ProcessFile(settings, file).success());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str())) << c.name;
    pugi::xml_node info = doc.select_node("//KESTROMResults/StemInfo").node();
    ASSERT_TRUE(info) << c.name;
    for (pugi::xml_node v = info.first_child(); v; v = v.next_sibling()) {
      const std::string text = v.child_value();
      if (text == "true" || text == "false") continue;
      auto n = quorvik::parseDouble(text);
      ASSERT_TRUE(n) << c.name << ": " << localName(v) << " = " << text;
      EXPECT_GE(*n, 0) << c.name << ": " << localName(v) << " = " << text;
      EXPECT_LT(*n, 1e8) << c.name << ": " << localName(v) << " = " << text;
    }
  }
}

// ---------------------------------------------------------------------------
// The settings file.

TEST(KestromSettingsFile, CreatedWithDefaultsWhenMissingAndReadBack) {
  TempDir dir;
  fs::path settings = dir.path / quorvik::stemCorrectionSettingsFile;
  KestromSettings s = quorvik::loadKestromSettings(settings);
  ASSERT_TRUE(fs::exists(settings));
  EXPECT_EQ(s.noTopDiameterLimit, 120);
  EXPECT_EQ(s.dbhCorrectionPercent, 20);

  // Changed values are read back, and they act on the stems.
  KestromSettings changed;
  changed.noTopDiameterLimit = 85;
  changed.curves[2] = {2.5, 0.25};
  quorvik::saveKestromSettings(settings, changed);
  KestromSettings back = quorvik::loadKestromSettings(settings);
  EXPECT_EQ(back.noTopDiameterLimit, 85);
  EXPECT_EQ(back.curves[2].a, 2.5);
  EXPECT_EQ(back.curves[2].b, 0.25);
  EXPECT_EQ(back.maxTopTaper, changed.maxTopTaper);

  fs::path file = dir.write("one.hpr", documentXml(stemXml(1, "SingleTreeProcessing", "",
                                                           "<DBH>250</DBH>" + logXml(300, 90, 1000))));
  ASSERT_TRUE(KestromProcessor().ProcessFile(settings, file).success());
  auto results = readResults(file);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].noTop, 1);
}

struct BrokenSettingsCase {
  const char* name;
  std::string content;
  const char* mentioned;  // the message names this
};

// Printed as its name in the test listing, not as the record's bytes.
void PrintTo(const BrokenSettingsCase& c, std::ostream* os) { *os << c.name; }

class BrokenSettingsTest : public ::testing::TestWithParam<BrokenSettingsCase> {};

TEST_P(BrokenSettingsTest, ReportedAndNeverOverwritten) {
  TempDir dir;
  fs::path settings = dir.write("settings.xml", GetParam().content);
  const std::string doc = documentXml(stemXml(1, "SingleTreeProcessing", "", "<DBH>250</DBH>" + logXml(300, 90, 1000)));
  fs::path file = dir.write("one.hpr", doc);
  const ProcessResult r = KestromProcessor().ProcessFile(settings, file);
  ASSERT_FALSE(r.success()) << "processed";
  const std::string& what = r.message;
  EXPECT_NE(what.find("settings.xml"), std::string::npos) << what;
  EXPECT_NE(what.find(GetParam().mentioned), std::string::npos) << what;
  EXPECT_EQ(readBytes(settings), GetParam().content);
  EXPECT_EQ(readBytes(file), doc);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenSettingsTest,
    ::testing::Values(
        BrokenSettingsCase{"NotXml", "<KestromSettings><NoTopDiameterLimit>120</KestromSettings>", "cannot be read"},
        BrokenSettingsCase{"OtherDocument", "<Settings/>", "not a stem-correction settings document"},
        BrokenSettingsCase{"NotANumber", "<KestromSettings><MaxTopTaper>steep</MaxTopTaper></KestromSettings>",
                           "MaxTopTaper"},
        BrokenSettingsCase{"BoundsCrossed",
                           "<KestromSettings><MinTopTaper>40</MinTopTaper><MaxTopTaper>30</MaxTopTaper>"
                           "</KestromSettings>",
                           "MinTopTaper"},
        BrokenSettingsCase{"NoSuchSpecies", "<KestromSettings><HeightDiameterCurves><Species class=\"9\" a=\"1\" "
                                            "b=\"0.2\"/></HeightDiameterCurves></KestromSettings>",
                           "Species class"}),
    [](const ::testing::TestParamInfo<BrokenSettingsCase>& i) { return std::string(i.param.name); });

}  // namespace
