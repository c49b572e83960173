// Stem preparation: which stems count, where they stood, their crane data,
// diameters, logs, stem codes and the processor's results, the filling of
// short position gaps, the guarded sections, and the object log's summary.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <functional>
#include <string>
#include <vector>

#include "workspace/childform.h"
#include "analysis/stems/readstems.h"
#include "common/fileresult.h"
#include "common/language.h"
#include "common/numtext.h"
#include "common/xmlnames.h"
#include "core/workspace_fixture.h"
#include "geodesy/coordtransform.h"

namespace {

using quorvik::CoordTransform;
using quorvik::HprDocument;
using quorvik::Layer;
using quorvik::TChildForm;
using quorvik::testing::LanguageScope;
using quorvik::testing::WorkspaceFixture;

// Every fixture stem stands here unless a test moves it. Tests compare the read-back RT90X and
// RT90Y with kBaseX and kBaseY plus whole-metre offsets, so the round trip through degrees has to
// land on the same integers.
constexpr int kBaseX = 6650000;  // northing of the fixtures' first machine position
constexpr int kBaseY = 500000;   // easting

// A StemCoordinates element for a grid position (SWEREF 99 TM).
std::string positionAt(int X, int Y, const char* receiver = "Base machine position") {
  // The grid point is turned into degrees with the exact SWEREF99 conversion and written with ten
  // decimals. The reading converts it back, and the tests expect exactly X and Y again.
  auto g = CoordTransform::gridToGeoExact(X, Y, "SWEREF99");
  // The receiver attribute decides whether the element places the stem. The fixed altitude 101.6
  // comes back as hoh 102 in OnlyTheBaseMachinePositionPlacesTheStem, so the reading rounds it to
  // a whole metre.
  return std::string("<StemCoordinates receiverPosition=\"") + receiver + "\"><Latitude>" +
         quorvik::fixedText(g.lat, 10) + "</Latitude><Longitude>" + quorvik::fixedText(g.lon, 10) +
         "</Longitude><Altitude>101.6</Altitude></StemCoordinates>";
}

// Volumes are passed as text so a test can put a non-number such as "x" into m3sob. The top
// diameter under bark is always topOb minus 10: logXml("0.1", "0.08", 150, 400) gives Top ob 150,
// Top ub 140 and length 400. The "m3 (price)" volume of 9 is not among the volumes the logs test
// adds up.
std::string logXml(const char* sob, const char* sub, int topOb, int length) {
  return std::string("<Log><LogKey>1</LogKey><ProductKey>1</ProductKey>") +
         "<LogVolume logVolumeCategory=\"m3 (price)\">9</LogVolume>"
         "<LogVolume logVolumeCategory=\"m3sob\">" + sob + "</LogVolume>"
         "<LogVolume logVolumeCategory=\"m3sub\">" + sub + "</LogVolume>"
         "<LogMeasurement logMeasurementCategory=\"Machine\"><LogDiameter logDiameterCategory=\"Top ob\">" +
         std::to_string(topOb) + "</LogDiameter><LogDiameter logDiameterCategory=\"Top ub\">" +
         std::to_string(topOb - 10) + "</LogDiameter><LogLength>" + std::to_string(length) +
         "</LogLength></LogMeasurement></Log>";
}

// One Stem element; every part can be replaced.
struct StemXml {
  // Kept as text so tests can write an empty key, letters, control characters or a 300-digit key
  // and see the reading's message.
  std::string key = "1";
  // 64 bits so that a key beyond int, such as 4294967297, can be written into the file.
  std::int64_t species = 1;
  // xml() derives the processed element's name from this text: only a "Multi" prefix and a
  // contained "Felling" change it.
  std::string category = "SingleTreeProcessing";
  // Clearing it leaves the stem without any StemCoordinates element, which the reading counts as
  // missing coordinates.
  std::string position = positionAt(kBaseX, kBaseY);
  std::string front;      // elements after ProcessingCategory (BioEnergyAdaption, StemCode, ...)
  std::string extension;  // content of the Stem's Extension; none when empty
  std::string boom;       // BoomPositioning elements
  // Text so that a non-number such as "abc" can reach the DBH element.
  std::string dbh = "200";
  std::string refDiam;    // a whole ReferenceDiameter element
  // One log by default, so a stem built from the defaults has m3sk 0.1, heightLastCut 400 and dbh
  // 200.
  std::string logs = logXml("0.1", "0.08", 150, 400);

  // The element order is fixed. First come the keys and HarvestDate, then ProcessingCategory, the
  // front elements, the position, the optional Extension and the boom elements. Last comes the
  // processed-stem element, holding DBH, the reference diameter and the logs.
  std::string xml() const {
    // rfind starting at 0 can only match at the beginning, so this is a prefix test:
    // "MultiTreeProcessing" is multi, while a text with "Multi" further in is not.
    bool multi = category.rfind("Multi", 0) == 0;
    bool felled = category.find("Felling") != std::string::npos;
    // For example "MultiTreeFelling" gives MultiTreeFelledStem, and the default
    // "SingleTreeProcessing" gives SingleTreeProcessedStem.
    std::string proc = std::string(multi ? "MultiTree" : "SingleTree") + (felled ? "FelledStem" : "ProcessedStem");
    return "<Stem><StemKey>" + key + "</StemKey><ObjectKey>1</ObjectKey><SpeciesGroupKey>" +
           std::to_string(species) +
           "</SpeciesGroupKey><OperatorKey>1</OperatorKey><HarvestDate>2024-01-02T10:00:00</HarvestDate>"
           "<StemNumber>1</StemNumber><ProcessingCategory>" +
           category + "</ProcessingCategory>" + front + position +
           (extension.empty() ? "" : "<Extension>" + extension + "</Extension>") + boom + "<" + proc +
           "><DBH>" + dbh + "</DBH>" + refDiam + logs + "</" + proc + "></Stem>";
  }
};

// A document of one machine; species group keys 1..4 are pine, spruce, birch and other.
std::string documentXml(const std::vector<StemXml>& stems, const std::string& objectExtension = "") {
  // The root carries the default namespace, and prefixed() later binds the same URI to q:. The
  // header's CreationDate is what loadXml copies into creationDate.
  std::string s =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<HarvestedProduction xmlns=\"urn:quillane:stanford2010\" version=\"3.3\">"
      "<HarvestedProductionHeader><CreationDate>2024-01-02T12:00:00</CreationDate>"
      "<ApplicationVersionCreated>Test 1.0</ApplicationVersionCreated></HarvestedProductionHeader>"
      "<Machine><MachineBaseManufacturer>Test</MachineBaseManufacturer>"
      "<ObjectDefinition><ObjectKey>1</ObjectKey><ContractNumber>77</ContractNumber>"
      "<StartDate>2024-01-02</StartDate>";
  // The object's Extension is where the processor tests put kKestromHeader; without an argument
  // ObjectDefinition has no Extension at all.
  if (!objectExtension.empty()) s += "<Extension>" + objectExtension + "</Extension>";
  s += "</ObjectDefinition>";
  // SpeciesGroupInfo values for keys 1 to 4 in that order. Only keys 1 to 4 are defined, so a stem
  // with species 9 refers to no group and fails in Part 1.
  const char* infos[] = {"1", "2", "4", "3"};
  for (int k = 1; k <= 4; ++k)
    s += "<SpeciesGroupDefinition><SpeciesGroupKey>" + std::to_string(k) + "</SpeciesGroupKey><SpeciesGroupInfo>" +
         infos[k - 1] + "</SpeciesGroupInfo></SpeciesGroupDefinition>";
  // Stems are appended in vector order, which is the order the reading meets them and the order
  // that stems and newCoords follow.
  for (const auto& st : stems) s += st.xml();
  return s + "</Machine></HarvestedProduction>";
}

// The same document with every element written with the prefix "q:".
std::string prefixed(const std::string& xml) {
  // Copies the text one character at a time and inserts "q:" after every '<' of a start or end
  // tag. For an end tag the '/' is copied first, so "<Log></Log>" becomes "<q:Log></q:Log>", while
  // "<?" and "<!" stay untouched.
  std::string out;
  for (size_t k = 0; k < xml.size(); ++k) {
    out += xml[k];
    // A '<' as the last character has nothing after it to prefix.
    if (xml[k] != '<' || k + 1 >= xml.size()) continue;
    if (xml[k + 1] == '/') {
      out += '/';
      // Steps past the '/' already copied, so the loop does not copy it a second time.
      ++k;
    } else if (xml[k + 1] == '?' || xml[k + 1] == '!') {
      continue;
    }
    out += "q:";
  }
  // The default xmlns stays on the root, and the added xmlns:q binds the prefix to the same URI,
  // so each renamed element keeps its namespace. The root must be written with a space after its
  // name, as documentXml does; otherwise find returns npos and replace throws.
  const std::string root = "<q:HarvestedProduction ";
  return out.replace(out.find(root), root.size(), root + "xmlns:q=\"urn:quillane:stanford2010\" ");
}

// Fills the HprDocument fields the workspace reads from. Header and machine are looked up by name
// under the root, and the prefixed documents of the logs test load the same way, so child finds
// q:-prefixed elements by their plain name.
void loadXml(HprDocument& d, const std::string& xml) {
  ASSERT_TRUE(d.doc.load_string(xml.c_str()));
  d.root = d.doc.document_element();
  d.header = quorvik::child(d.root, "HarvestedProductionHeader");
  d.machine = quorvik::child(d.root, "Machine");
  d.creationDate = quorvik::childText(d.header, "CreationDate");
}

// Reads one document into the workspace as the opening does.
void readDocument(TChildForm& w, const std::string& xml) {
  // ReadHpr comes first. readStemsOf shows that the stem reading takes the reference system, the
  // species index and other workspace state only after it has run.
  HprDocument d;
  loadXml(d, xml);
  w.ReadHpr(d);
  w.ReadStems(d);
}

// Reads one document's stems through readStems itself, with the inputs the
// workspace hands it; the messages shown are collected in `shown`.
quorvik::FileResult readStemsOf(TChildForm& w, const std::string& xml, std::vector<std::string>& shown) {
  HprDocument d;
  loadXml(d, xml);
  w.ReadHpr(d);
  // Read only after ReadHpr, in the same order that readDocument uses.
  const std::string crs = w.referenceSystem();
  // Every input refers to a member of w itself, so readStems fills w's stems, newCoords, extent,
  // series and Memo1, which the tests then check. TStemExtentRef bundles minX, maxX, minY and
  // maxY. Only the message callback differs: it collects the texts in shown.
  const quorvik::TStemReadInputs in{w.stems,
                                    w.newCoords,
                                    w.firstCoordsIndex,
                                    quorvik::TStemExtentRef{w.minX, w.maxX, w.minY, w.maxY},
                                    w.kranvinkel,
                                    w.lat,
                                    w.series,
                                    w.controls,
                                    w.FSspIndexDict,
                                    w.stamInfoIndex,
                                    w.dasa140,
                                    crs,
                                    w.env().settings->CBUteslutBransleanpassade,
                                    w.env().settings->chkbxCorrectionTreeHeight,
                                    w.texts.Memo1,
                                    [&shown](const std::string& text) { shown.push_back(text); }};
  // stemRead keeps its running totals across documents, as the duplicate test shows with
  // totStemCount.
  return quorvik::readStems(w.stemRead, in, d);
}

// The object log's lines.
std::vector<std::string> logLines(const TChildForm& w) {
  // Splits Memo1 at each '\n'. Empty lines in the middle are kept, but a trailing newline adds no
  // empty last line, so "a\n\nb\n" gives {"a", "", "b"}.
  std::vector<std::string> lines;
  std::string line;
  for (char c : w.texts.Memo1) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Whole-line equality, so trailing spaces in expected texts, as in "... har gjorts. ", must match
// too.
bool hasLine(const TChildForm& w, const std::string& text) {
  for (const auto& l : logLines(w))
    if (l == text) return true;
  return false;
}

// Runs PresentHpr only as far as its first stage, SkrivLogg.
void runSkrivLogg(TChildForm& w) {
  // Any stage other than SkrivLogg throws, which ends PresentHpr after that stage; the tests then
  // check only what SkrivLogg changed.
  w.onStage = [](const std::string& stage) {
    if (stage != "SkrivLogg") throw std::runtime_error("stop after SkrivLogg");
  };
  w.PresentHpr();
  // Clears the hook so that later presentations of the workspace are not cut short.
  w.onStage = nullptr;
}

// ---- position gaps ----

struct GapCase {
  // Serves as the test name suffix and as the printed form of the case.
  const char* name;
  int gap;          // stems without coordinates between two positioned stems
  int distance;     // metres between the two positioned stems (northward)
  // Offsets are northward from kBaseX, one for each gap stem in file order.
  std::vector<int> expectedNorthOffsets;  // assigned positions, empty when none
};

// Printed as its name in the test listing, not as the record's bytes.
void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

class PositionGaps : public ::testing::TestWithParam<GapCase> {};

TEST_P(PositionGaps, ShortGapsBetweenNearStemsAreFilledEvenly) {
  const GapCase& c = GetParam();
  // The log lines checked at the end are the Swedish texts.
  LanguageScope sv(quorvik::langSwedish);
  WorkspaceFixture f;
  auto w = f.workspace();
  // A positioned first stem at the base, then c.gap stems without a position, then a last stem
  // c.distance metres further north.
  std::vector<StemXml> stems;
  StemXml first;
  first.key = "1";
  stems.push_back(first);
  for (int j = 0; j < c.gap; ++j) {
    StemXml gap;
    // Keys 2, 3 and so on, plus 100 for the last stem, keep every key unique, so no stem is
    // rejected as a duplicate.
    gap.key = std::to_string(2 + j);
    gap.position.clear();
    stems.push_back(gap);
  }
  StemXml last;
  last.key = "100";
  last.position = positionAt(kBaseX + c.distance, kBaseY);
  stems.push_back(last);
  readDocument(*w, documentXml(stems));

  // Every stem stays in stems whether or not its gap is filled; rejection shows only in the counts
  // and the log line.
  ASSERT_EQ(w->stems.size(), stems.size());
  const int assigned = static_cast<int>(c.expectedNorthOffsets.size());
  // totAssignedCoords is the number filled, while totMissingCoords is the gap either way: a filled
  // stem still counts as missing.
  EXPECT_EQ(w->stemRead.totAssignedCoords, assigned);
  EXPECT_EQ(w->stemRead.totMissingCoords, c.gap);
  for (int j = 0; j < c.gap; ++j) {
    // Index 1 + j skips the first, positioned stem.
    const auto& s = w->stems[static_cast<size_t>(1 + j)];
    if (assigned) {
      EXPECT_TRUE(s.assignedCoord);
      EXPECT_EQ(s.stemCoord.RT90X, kBaseX + c.expectedNorthOffsets[static_cast<size_t>(j)]);
      EXPECT_EQ(s.stemCoord.RT90Y, kBaseY);
    } else {
      EXPECT_FALSE(s.assignedCoord);
      // An unfilled stem keeps RT90X 0, the value that marks no position.
      EXPECT_EQ(s.stemCoord.RT90X, 0);
    }
  }
  // One of two log lines is written, depending on whether any stem was filled, with its count at
  // the front.
  if (assigned)
    EXPECT_TRUE(hasLine(*w, std::to_string(assigned) + " stammar utan koordinater har tilldelats en koordinat."));
  else
    EXPECT_TRUE(hasLine(*w, std::to_string(c.gap) + " upparbetade stammar utan koordinater har avvisats."));
}

// The filled offsets are evenly spaced, distance times (j + 1) over (gap + 1): two stems over 30 m
// get 10 and 20, and one stem gets 15. Three missing stems, or a distance of 60 m, leave the gap
// open, while 49 m is still filled.
INSTANTIATE_TEST_SUITE_P(
    ReadStems, PositionGaps,
    ::testing::Values(GapCase{"TwoStemsAt30m", 2, 30, {10, 20}}, GapCase{"OneStemAt30m", 1, 30, {15}},
                      GapCase{"ThreeStemsAt30m", 3, 30, {}}, GapCase{"OneStemAt60m", 1, 60, {}},
                      GapCase{"OneStemAt49m", 1, 49, {24}}),  // 24.5 goes to the even neighbour
    [](const auto& info) { return std::string(info.param.name); });

// A stem given a position in a later document counts in the area grid like
// the measured ones: every accepted, positioned stem lies in some square.
TEST(AssignMissingStemCoord, AssignedStemsOfALaterDocumentAreBinned) {
  // First document: one stem at the base. Second document: stems at +10 and +30 north, with one
  // stem between them lacking a position; by the even spacing of PositionGaps it gets +20.
  WorkspaceFixture f;
  auto w = f.workspace();
  StemXml a;
  a.key = "1";
  readDocument(*w, documentXml({a}));
  StemXml p, gap, n;
  p.key = "2";
  p.position = positionAt(kBaseX + 10, kBaseY);
  gap.key = "3";
  gap.position.clear();
  n.key = "4";
  n.position = positionAt(kBaseX + 30, kBaseY);
  readDocument(*w, documentXml({p, gap, n}));
  // stems[2] is that gap stem: index 0 holds the first document's stem, then come p and the gap.
  ASSERT_TRUE(w->stems[2].assignedCoord);
  int binned = 0;
  // antal is each square's stem count. Four accepted stems, all positioned after the fill, give 4.
  for (const auto& sq : w->areaGrid.cells()) binned += sq.antal;
  EXPECT_EQ(binned, 4);
}

TEST(AssignMissingStemCoord, LongGapForgetsThePreviousPositionAndGapsAtTheEndStayOpen) {
  WorkspaceFixture f;
  // Stems go into stems directly, without XML, so that AssignMissingStemCoord is called on its
  // own.
  auto w = f.workspace();
  // positioned, 3 missing, positioned, 1 missing (end: no next position)
  const int xs[] = {kBaseX, 0, 0, 0, kBaseX + 10, 0};
  for (int x : xs) {
    auto& s = w->stems.emplace_back();
    // RT90X 0 together with RT90Y 0 marks a stem without a position.
    s.stemCoord.RT90X = x;
    s.stemCoord.RT90Y = x ? kBaseY : 0;
  }
  // The three-stem run is too long to fill, and the last stem has no positioned stem after it, so
  // the call returns 0 and marks none.
  EXPECT_EQ(w->AssignMissingStemCoord(), 0);
  for (const auto& s : w->stems) EXPECT_FALSE(s.assignedCoord);
}

// ---- which stems count ----

TEST(ReadStems, NearZeroLatitudeAndLongitudeMeanNoPosition) {
  LanguageScope sv(quorvik::langSwedish);
  WorkspaceFixture f;
  auto w = f.workspace();
  StemXml s;
  // A latitude and longitude of 0.5 degrees are taken as no position at all.
  s.position =
      "<StemCoordinates receiverPosition=\"Base machine position\"><Latitude>0.5</Latitude>"
      "<Longitude>0.5</Longitude><Altitude>0</Altitude></StemCoordinates>";
  // Boom data is present, yet the test expects craneAngle 0 and totKranvMiss 0. Crane data is kept
  // only for a positioned stem, and a stem without a position is not counted as missing its angle.
  s.boom = "<BoomPositioning><BoomAngle>45</BoomAngle><BoomExtension>500</BoomExtension></BoomPositioning>";
  readDocument(*w, documentXml({s}));
  ASSERT_EQ(w->stems.size(), 1u);
  EXPECT_EQ(w->stems[0].stemCoord.RT90X, 0);
  EXPECT_EQ(w->stems[0].stemCoord.craneAngle, 0);  // no crane data without a position
  // newCoords has one entry for each stem of the document, -1 for one without a position.
  // firstCoordsIndex stays -1 when no stem is positioned.
  EXPECT_EQ(w->newCoords, std::vector<int>{-1});
  EXPECT_EQ(w->firstCoordsIndex, -1);
  EXPECT_EQ(w->stemRead.totMissingCoords, 1);
  EXPECT_EQ(w->stemRead.totKranvMiss, 0);
  EXPECT_TRUE(hasLine(*w, "1 upparbetade stammar utan koordinater har avvisats."));
}

// A position that is no place on the earth is rejected as a position: the
// stem counts as one without coordinates and the extent stays the others'.
TEST(ReadStems, PositionsThatAreNoPlaceAreRejected) {
  struct Case {
    const char* lat;
    const char* lon;
  };
  // The longitudes 1e29 and -1e11, a latitude of 95, inf and nan, and 1e400, which overflows a
  // double. Each must leave the good stem's extent alone.
  const Case cases[] = {{"60.1", "1e29"}, {"60.1", "-1e11"}, {"95", "15"}, {"60.1", "inf"}, {"nan", "15"},
                        {"60.1", "1e400"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lat) + " " + c.lon);
    // A fresh workspace for each case, so totals and extent do not carry over.
    WorkspaceFixture f;
    auto w = f.workspace();
    StemXml good, bad;
    good.key = "1";
    bad.key = "2";
    bad.position = std::string("<StemCoordinates receiverPosition=\"Base machine position\"><Latitude>") + c.lat +
                   "</Latitude><Longitude>" + c.lon + "</Longitude></StemCoordinates>";
    readDocument(*w, documentXml({good, bad}));
    ASSERT_EQ(w->stems.size(), 2u);
    // The good stem is stems[0]; the rejected position gets -1.
    EXPECT_EQ(w->newCoords, (std::vector<int>{0, -1}));
    EXPECT_EQ(w->stemRead.totMissingCoords, 1);
    EXPECT_EQ(w->stems[1].stemCoord.RT90X, 0);
    // The extent is that of the good stem alone.
    EXPECT_EQ(w->minX, kBaseX);
    EXPECT_EQ(w->maxX, kBaseX);
    EXPECT_EQ(w->minY, kBaseY);
  }
}

TEST(ReadStems, OnlyTheBaseMachinePositionPlacesTheStem) {
  WorkspaceFixture f;
  auto w = f.workspace();
  StemXml s;
  // The crane tip position comes first and last; the base position wins.
  const char* tip = "Crane tip position when felling the tree";
  // Crane tip positions at +7 and +9 surround the base position and are ignored.
  s.position =
      positionAt(kBaseX + 7, kBaseY + 7, tip) + positionAt(kBaseX, kBaseY) + positionAt(kBaseX + 9, kBaseY + 9, tip);
  readDocument(*w, documentXml({s}));
  ASSERT_EQ(w->stems.size(), 1u);
  EXPECT_EQ(w->stems[0].stemCoord.RT90X, kBaseX);
  EXPECT_EQ(w->stems[0].stemCoord.RT90Y, kBaseY);
  // The altitude 101.6 written by positionAt is read as 102.
  EXPECT_EQ(w->stems[0].stemCoord.hoh, 102);
}

TEST(ReadStems, FelledStemsAndDuplicatesAcrossDocumentsAreRejected) {
  LanguageScope sv(quorvik::langSwedish);
  WorkspaceFixture f;
  auto w = f.workspace();
  StemXml a, b, felled1, felled2;
  a.key = "11";
  b.key = "12";
  felled1.key = "13";
  // Both felling categories, single-tree and multi-tree, are rejected.
  felled1.category = "SingleTreeFelling";
  felled2.key = "14";
  felled2.category = "MultiTreeFelling";
  readDocument(*w, documentXml({a, b, felled1, felled2}));
  // Only a and b remain.
  EXPECT_EQ(w->stems.size(), 2u);
  EXPECT_EQ(w->stemRead.totFelled, 2);
  EXPECT_TRUE(hasLine(*w, "2 fällda stammar har avvisats."));

  // again copies b, whose key 12 was already read from the first document.
  StemXml again = b, fresh;
  fresh.key = "15";
  // Cleared so that logLines shows only the second document's lines.
  w->texts.Memo1.clear();
  readDocument(*w, documentXml({again, fresh}));
  ASSERT_EQ(w->stems.size(), 3u);
  EXPECT_EQ(w->stems[2].stemKey, 15);
  EXPECT_EQ(w->stemRead.totDubletter, 1);
  // totStemCount keeps adding across documents: 4 from the first plus 2 from the second.
  EXPECT_EQ(w->stemRead.totStemCount, 6);
  // lastStemRun holds only the latest document's counts: one duplicate and no felled stems.
  EXPECT_EQ(w->stemRead.lastStemRun.duplicates, 1);
  EXPECT_EQ(w->stemRead.lastStemRun.felled, 0);
  // The second run's single line is the duplicates line; nothing is felled this time, and no
  // felled line appears.
  EXPECT_EQ(logLines(*w), std::vector<std::string>{"1 stammar har avvisats p.g.a. dubletter."});
  // The second document's positioned stem is the only entry of its newCoords.
  EXPECT_EQ(w->newCoords, (std::vector<int>{-1, 2}));
}

TEST(ReadStems, FuelAdaptedStemsAreSkippedUncountedWhenExcluded) {
  for (bool exclude : {false, true}) {
    WorkspaceFixture f;
    // With exclude set, the stump-adapted stem is not kept, yet totStemCount still counts it and
    // no rejection total grows.
    f.settings.CBUteslutBransleanpassade = exclude;
    auto w = f.workspace();
    StemXml plain, stumps;
    plain.key = "1";
    stumps.key = "2";
    stumps.front = "<BioEnergyAdaption>Stumps</BioEnergyAdaption>";
    readDocument(*w, documentXml({plain, stumps}));
    ASSERT_EQ(w->stems.size(), exclude ? 1u : 2u);
    EXPECT_EQ(w->stemRead.totStemCount, 2);
    EXPECT_EQ(w->stemRead.totFelled + w->stemRead.totDubletter + w->stemRead.totMissingCoords, 0);
    if (!exclude) {
      // The "Stumps" adaption is read as bioAdapt 1.
      EXPECT_EQ(w->stems[1].bioAdapt, 1);
      const auto& circles = w->series[Layer::serArealTransp].items;
      ASSERT_EQ(circles.size(), 2u);
      // In the transparent area layer, the plain stem's circle is red and the adapted stem's
      // circle is green.
      EXPECT_EQ(circles[0].colour, (quorvik::RGB{255, 0, 0}));
      EXPECT_EQ(circles[1].colour, (quorvik::RGB{0, 255, 0}));
    }
  }
}

// ---- crane data ----

struct CraneCase {
  const char* name;
  std::string extension;  // the Stem's Extension content
  std::string boom;       // BoomPositioning elements
  // Expected fields of stemCoord: machine direction, crane angle, crane length in metres, and
  // crane angle at the last log cut.
  int direction, angle, length, angleLastLog;
  // Expected HDOP and satellite count, 0 where the layout has none.
  double hdop;
  int satellites;
  std::optional<std::pair<int, int>> tip;  // the crane tip replaces the position (offset from base)
};

// Printed as its name in the test listing, not as the record's bytes.
void PrintTo(const CraneCase& c, std::ostream* os) { *os << c.name; }

// The same conversion as positionAt, used for the crane tip's own coordinates inside FellCutInfo,
// given as an offset from the base.
std::string fellCutCoordinates(int dX, int dY) {
  auto g = CoordTransform::gridToGeoExact(kBaseX + dX, kBaseY + dY, "SWEREF99");
  return "<FellCutCoordinates><Latitude>" + quorvik::fixedText(g.lat, 10) + "</Latitude><Longitude>" +
         quorvik::fixedText(g.lon, 10) + "</Longitude></FellCutCoordinates>";
}

// Angle and extension are text as the file holds them, the extension in centimetres. Without a
// bearing there is no MachineBearing, and the direction stays 0, as BoomWithoutBearing expects.
std::string boom(const char* angle, const char* extension, const char* bearing = nullptr) {
  std::string s = std::string("<BoomPositioning><BoomAngle>") + angle + "</BoomAngle><BoomExtension>" + extension +
                  "</BoomExtension>";
  if (bearing) s += std::string("<MachineBearing>") + bearing + "</MachineBearing>";
  return s + "</BoomPositioning>";
}

class CraneData : public ::testing::TestWithParam<CraneCase> {};

TEST_P(CraneData, EachLayoutGivesTheSameRecord) {
  const CraneCase& c = GetParam();
  WorkspaceFixture f;
  auto w = f.workspace();
  StemXml s;
  // Extension and boom are the only parts that differ from the default stem.
  s.extension = c.extension;
  s.boom = c.boom;
  readDocument(*w, documentXml({s}));
  ASSERT_EQ(w->stems.size(), 1u);
  // front() is evaluated only when the assertion fails, that is, when messages is not empty.
  ASSERT_TRUE(w->messages.empty()) << w->messages.front();
  const auto& sc = w->stems[0].stemCoord;
  EXPECT_EQ(sc.machineDirection, c.direction);
  EXPECT_EQ(sc.craneAngle, c.angle);
  // Centimetres become whole metres, with halves going to the even metre: 850 gives 8, 750 gives
  // 8, 851 gives 9 and 4759 gives 48.
  EXPECT_EQ(sc.craneLength, c.length);
  EXPECT_EQ(sc.craneAngleLastLog, c.angleLastLog);
  EXPECT_DOUBLE_EQ(sc.HDOP, c.hdop);
  EXPECT_EQ(sc.numSatellites, c.satellites);
  // Without a tip, the position stays the base machine position.
  const auto tip = c.tip.value_or(std::pair<int, int>{0, 0});
  EXPECT_EQ(sc.RT90X, kBaseX + tip.first);
  EXPECT_EQ(sc.RT90Y, kBaseY + tip.second);
  // A non-zero crane angle sets kranvinkel; a zero angle instead counts the stem in totKranvMiss.
  EXPECT_EQ(w->kranvinkel, c.angle != 0);
  EXPECT_EQ(w->stemRead.totKranvMiss, c.angle != 0 ? 0 : 1);
}

// In BoomAtLastLogCut the first BoomPositioning gives the felling angle and the second fills
// craneAngleLastLog. BoomBeforeExtensionLayouts shows that BoomPositioning wins over
// ExtensionContent. FellCutInfo gives Reach directly in metres. ExtensionContent's A, B and C are
// direction, angle and length, and D and E are HDOP and satellites. In the 2.1 layout,
// MeanCraneLength 852 gives 9 and 650 gives 6, and GpsPrecision "0,9" with a decimal comma reads
// as 0.9.
INSTANTIATE_TEST_SUITE_P(
    ReadStems, CraneData,
    ::testing::Values(
        // Boom extension in centimetres: 1 means full reach, halves go to the even metre.
        CraneCase{"BoomExtension1", "", boom("30", "1", "200"), 200, 30, 9, 0, 0, 0, {}},
        CraneCase{"BoomExtension850", "", boom("30", "850", "200"), 200, 30, 8, 0, 0, 0, {}},
        CraneCase{"BoomExtension750", "", boom("30", "750", "200"), 200, 30, 8, 0, 0, 0, {}},
        CraneCase{"BoomExtension851", "", boom("30", "851", "200"), 200, 30, 9, 0, 0, 0, {}},
        CraneCase{"BoomWithoutBearing", "", boom("30", "400"), 0, 30, 4, 0, 0, 0, {}},
        CraneCase{"BoomAtLastLogCut", "", boom("356", "4759", "0") + boom("40", "3469", "0"), 0, 356, 48, 40, 0, 0, {}},
        CraneCase{"BoomBeforeExtensionLayouts",
                  "<ExtensionContent><A>1</A><B>2</B><C>3</C></ExtensionContent>", boom("7", "679", "208"), 208, 7,
                  7, 0, 0, 0, {}},
        CraneCase{"ZeroBoomAngle", "", boom("0", "500", "10"), 10, 0, 5, 0, 0, 0, {}},
        // Fell-cut information: the crane tip's own coordinates replace the position.
        CraneCase{"FellCutInfoWithTip",
                  "<FellCutInfo>" + fellCutCoordinates(6, -4) +
                      "<Bearing>120</Bearing><Angle>95</Angle><Reach>7</Reach><Hdop>1.4</Hdop><Sat>11</Sat>"
                      "</FellCutInfo>",
                  "", 120, 95, 7, 0, 1.4, 11, std::pair<int, int>{6, -4}},
        CraneCase{"FellCutInfoMissingTip",
                  "<FellCutInfo><FellCutCoordinates><Latitude>11.11111</Latitude><Longitude>11.11111</Longitude>"
                  "</FellCutCoordinates><Bearing>120</Bearing><Angle>95</Angle><Reach>7</Reach><Hdop>1.4</Hdop>"
                  "<Sat>11</Sat></FellCutInfo>",
                  "", 120, 95, 7, 0, 1.4, 11, {}},
        CraneCase{"FellCutInfoWithoutTip",
                  "<FellCutInfo><Bearing>121</Bearing><Angle>96</Angle><Reach>6</Reach><Hdop>2</Hdop><Sat>5</Sat>"
                  "</FellCutInfo>",
                  "", 121, 96, 6, 0, 2, 5, {}},
        CraneCase{"ExtensionContentShort", "<ExtensionContent><A>15</A><B>25</B><C>6</C></ExtensionContent>", "", 15,
                  25, 6, 0, 0, 0, {}},
        CraneCase{"ExtensionContentLong",
                  "<ExtensionContent><A>15</A><B>25</B><C>6</C><D>0.8</D><E>12</E></ExtensionContent>", "", 15, 25, 6,
                  0, 0.8, 12, {}},
        // The 2.1 layout: SessionId, MachineBearing, CraneAngle, MeanCraneLength (cm), GpsPrecision, satellites.
        CraneCase{"ExtensionMachineBearingAfterSessionId",
                  "<SessionId>2079</SessionId><MachineBearing>223</MachineBearing><CraneAngle>34</CraneAngle>"
                  "<MeanCraneLength>852</MeanCraneLength><GpsPrecision>0,9</GpsPrecision>"
                  "<NumberOfSatellites>9</NumberOfSatellites><FellCutStartTime>x</FellCutStartTime>",
                  "", 223, 34, 9, 0, 0.9, 9, {}},
        CraneCase{"ExtensionMachineBearingFirst",
                  "<MachineBearing>90</MachineBearing><CraneAngle>180</CraneAngle>"
                  "<MeanCraneLength>650</MeanCraneLength><FellCutStartTime>x</FellCutStartTime>",
                  "", 90, 180, 6, 0, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- diameters ----

struct DiameterCase {
  const char* name;
  const char* category;
  // The workspace flag, set between ReadHpr and ReadStems.
  bool dasa140;
  const char* dbh;
  const char* refDiam;  // whole element or ""
  // The dbh the reading should leave.
  int expectedDbh;
  // Expected totDbhFel, totDbhFelDiff and totDasa140mth.
  int dbhFel, dbhFelDiff, dasa140mth;
};

// Printed as its name in the test listing, not as the record's bytes.
void PrintTo(const DiameterCase& c, std::ostream* os) { *os << c.name; }

class Diameters : public ::testing::TestWithParam<DiameterCase> {};

TEST_P(Diameters, ImplausibleDiametersAreCorrected) {
  const DiameterCase& c = GetParam();
  WorkspaceFixture f;
  auto w = f.workspace();
  StemXml s;
  s.category = c.category;
  s.dbh = c.dbh;
  s.refDiam = c.refDiam;
  HprDocument d;
  loadXml(d, documentXml({s}));
  w->ReadHpr(d);
  // Set after ReadHpr and before ReadStems, so the case's value is the one the stem reading sees.
  w->dasa140 = c.dasa140;
  w->ReadStems(d);
  ASSERT_EQ(w->stems.size(), 1u);
  EXPECT_TRUE(w->messages.empty());
  EXPECT_EQ(w->stems[0].dbh, c.expectedDbh);
  // mth is set only for MultiTreeProcessing.
  EXPECT_EQ(w->stems[0].mth, std::string(c.category) == "MultiTreeProcessing");
  EXPECT_EQ(w->stemRead.totDbhFel, c.dbhFel);
  EXPECT_EQ(w->stemRead.totDbhFelDiff, c.dbhFelDiff);
  EXPECT_EQ(w->stemRead.totDasa140mth, c.dasa140mth);
}

// For a single-tree stem, a smaller 280 measured at 120 replaces 300, a diff of -20, but at 130,
// or when larger, the DBH is kept. A multi-tree stem takes a smaller reference at height 200, 80
// becoming 70, and also counts it in dasa140mth. With dasa140 set, the multi-tree stem gets 95
// from 150 and counts only in dasa140mth.
INSTANTIATE_TEST_SUITE_P(
    ReadStems, Diameters,
    ::testing::Values(
        DiameterCase{"SingleRefAt130Kept", "SingleTreeProcessing", false, "300",
                     "<ReferenceDiameter referenceDiameterHeight=\"130\">280</ReferenceDiameter>", 300, 0, 0, 0},
        DiameterCase{"SingleRefAt120Taken", "SingleTreeProcessing", false, "300",
                     "<ReferenceDiameter referenceDiameterHeight=\"120\">280</ReferenceDiameter>", 280, 1, -20, 0},
        DiameterCase{"SingleLargerRefKept", "SingleTreeProcessing", false, "300",
                     "<ReferenceDiameter referenceDiameterHeight=\"90\">310</ReferenceDiameter>", 300, 0, 0, 0},
        DiameterCase{"SingleWithoutRef", "SingleTreeProcessing", true, "300", "", 300, 0, 0, 0},
        DiameterCase{"MultiSmallerRefAtAnyHeight", "MultiTreeProcessing", false, "80",
                     "<ReferenceDiameter referenceDiameterHeight=\"200\">70</ReferenceDiameter>", 70, 1, -10, 1},
        DiameterCase{"MultiLargerRefKept", "MultiTreeProcessing", false, "73",
                     "<ReferenceDiameter referenceDiameterHeight=\"91\">78</ReferenceDiameter>", 73, 0, 0, 0},
        DiameterCase{"MultiDasa140", "MultiTreeProcessing", true, "150",
                     "<ReferenceDiameter referenceDiameterHeight=\"91\">70</ReferenceDiameter>", 95, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- stem codes ----

struct StemCodeCase {
  const char* text;
  int category;  // -1: none
  // The label drawn on the SerHansyn layer.
  const char* letter;
};

TEST(ReadStems, StemCodesCountByTheFirstPartTheyContain) {
  // Case matters for some codes ("kulturstubbe" is not counted), but "överfart" counts like
  // "Överfart", and "Høgstubbe" counts like "Högstubbe".
  const StemCodeCase cases[] = {
      {"Högstubbe", 0, "H"},      {"Høgstubbe", 0, "H"},      {"Kulturstubbe", 1, "K"}, {"Evighetsträd", 2, "E"},
      {"Trädgrupp", 3, "T"},      {"Plockhuggning", 4, "P"},  {"Veteranisering", 5, "V"}, {"Grov topp", 6, "G"},
      {"Överfart", 7, "Ö"},       {"överfart", 7, "Ö"},       {"kulturstubbe", -1, ""},  {"Livsløpstre", -1, ""},
      {"", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WorkspaceFixture f;
    auto w = f.workspace();
    StemXml s;
    // With species 2, the counts land in rows 0 and 2 of hansynStArr.
    s.species = 2;  // spruce
    s.front = std::string("<StemCode>") + c.text + "</StemCode>";
    readDocument(*w, documentXml({s}));
    const auto& hansyn = w->series[Layer::SerHansyn].items;
    int total = 0;
    // Sums every cell, so a code that is not counted leaves the total at 0.
    for (const auto& row : w->stemRead.hansynStArr)
      for (int v : row) total += v;
    if (c.category < 0) {
      EXPECT_EQ(total, 0);
      EXPECT_TRUE(hansyn.empty());
      continue;
    }
    // One code adds 1 in two rows, 0 and 2, at the code's category column.
    EXPECT_EQ(total, 2);
    EXPECT_EQ(w->stemRead.hansynStArr[0][static_cast<size_t>(c.category)], 1);
    EXPECT_EQ(w->stemRead.hansynStArr[2][static_cast<size_t>(c.category)], 1);
    ASSERT_EQ(hansyn.size(), 1u);
    EXPECT_EQ(hansyn[0].label, c.letter);
    // On the map, x is the easting (kBaseY) and y the northing (kBaseX).
    EXPECT_EQ(hansyn[0].x, kBaseY);
    EXPECT_EQ(hansyn[0].y, kBaseX);
  }
}

// ---- map layers and extent ----

TEST(ReadStems, MachinePositionsDrawTheStemLayersAndGrowTheExtent) {
  for (bool machine : {true, false}) {
    WorkspaceFixture f;
    quorvik::TChildControls controls;
    // Either machine or crane coordinates are chosen. TrackBar1 7 becomes the circle size in the
    // transparent layer.
    controls.rbMaskinKoord = machine;
    controls.rbKranKoord = !machine;
    controls.TrackBar1 = 7;
    auto w = f.workspace(controls);
    StemXml a, b;
    a.key = "1";
    // Species 3 and DBH 250 give the first bubble's colour and size.
    a.species = 3;
    a.dbh = "250";
    b.key = "2";
    // Stem b lies 20 m north of and 5 m west of the base.
    b.position = positionAt(kBaseX + 20, kBaseY - 5);
    b.front = "<StemCode>Högstubbe</StemCode>";
    readDocument(*w, documentXml({a, b}));
    const auto& areal = w->series[Layer::serAreal];
    const auto& circles = w->series[Layer::serArealTransp];
    const auto& machinePos = w->series[Layer::serMachinePos];
    // With crane coordinates nothing is drawn, maxY stays 0, and stem codes are not counted.
    if (!machine) {
      EXPECT_TRUE(areal.items.empty() && circles.items.empty() && machinePos.items.empty());
      EXPECT_EQ(w->maxY, 0);
      EXPECT_EQ(w->stemRead.hansynStArr[0][0], 0);
      continue;
    }
    EXPECT_EQ(areal.kind, quorvik::SeriesKind::Bubble);
    EXPECT_TRUE(areal.active);
    EXPECT_TRUE(machinePos.active);
    EXPECT_EQ(machinePos.kind, quorvik::SeriesKind::Point);
    ASSERT_EQ(areal.items.size(), 2u);
    EXPECT_EQ(areal.items[0].x, kBaseY);
    EXPECT_EQ(areal.items[0].y, kBaseX);
    // DBH 250 gives a bubble size of 2.5.
    EXPECT_DOUBLE_EQ(areal.items[0].x2, 2.5);
    EXPECT_EQ(areal.items[0].colour, quorvik::speciesColour(3));
    // The labels are the stem keys.
    EXPECT_EQ(areal.items[1].label, "2");
    ASSERT_EQ(circles.items.size(), 2u);
    // The circle size is TrackBar1's 7.
    EXPECT_EQ(circles.items[1].x2, 7);
    ASSERT_EQ(machinePos.items.size(), 2u);
    EXPECT_EQ(machinePos.items[1].colour, (quorvik::RGB{255, 255, 0}));
    EXPECT_EQ(machinePos.items[1].x2, 1);
    // The extent spans both stems: north from kBaseX to kBaseX + 20, and east from kBaseY - 5 to
    // kBaseY.
    EXPECT_EQ(w->minX, kBaseX);
    EXPECT_EQ(w->maxX, kBaseX + 20);
    EXPECT_EQ(w->minY, kBaseY - 5);
    EXPECT_EQ(w->maxY, kBaseY);
    EXPECT_EQ(w->controls.TrackBar3Max, 1);
    EXPECT_EQ(w->stemRead.hansynStArr[0][0], 1);
  }
}

// ---- logs ----

TEST(ReadStems, LogsSumVolumesAndLengthsWhereverTheMachinePutsTheMeasurements) {
  // Two logs. The first is nested in LogMeasurement with a price volume; the second has only
  // estimated volumes and an extra Butt ob diameter.
  const std::string inMeasurement = logXml("0.1", "0.08", 150, 400) +
                                    "<Log><LogVolume logVolumeCategory=\"m3sobEstimated\">0.02</LogVolume>"
                                    "<LogVolume logVolumeCategory=\"m3subEstimated\">0.015</LogVolume>"
                                    "<LogMeasurement><LogDiameter logDiameterCategory=\"Butt ob\">140</LogDiameter>"
                                    "<LogDiameter logDiameterCategory=\"Top ob\">90</LogDiameter>"
                                    "<LogDiameter logDiameterCategory=\"Top ub\">84</LogDiameter>"
                                    "<LogLength>250</LogLength></LogMeasurement></Log>";
  // The same two logs, with volumes, diameters and length as direct children of Log.
  const std::string direct =
      "<Log><LogVolume logVolumeCategory=\"m3sob\">0.1</LogVolume><LogVolume logVolumeCategory=\"m3sub\">0.08"
      "</LogVolume><LogDiameter logDiameterCategory=\"Top ob\">150</LogDiameter><LogDiameter "
      "logDiameterCategory=\"Top ub\">140</LogDiameter><LogLength>400</LogLength></Log>"
      "<Log><LogVolume logVolumeCategory=\"m3sobEstimated\">0.02</LogVolume><LogVolume "
      "logVolumeCategory=\"m3subEstimated\">0.015</LogVolume><LogDiameter logDiameterCategory=\"Top ob\">90"
      "</LogDiameter><LogDiameter logDiameterCategory=\"Top ub\">84</LogDiameter><LogLength>250</LogLength></Log>";
  // Machines that write every element with a prefix give the same stems.
  for (const std::string& logs : {inMeasurement, direct})
    for (bool withPrefix : {false, true}) {
      WorkspaceFixture f;
      auto w = f.workspace();
      StemXml s;
      s.logs = logs;
      const std::string xml = documentXml({s});
      // Each layout is read both plain and with every element prefixed "q:".
      readDocument(*w, withPrefix ? prefixed(xml) : xml);
      ASSERT_EQ(w->stems.size(), 1u);
      const auto& st = w->stems[0];
      ASSERT_EQ(st.log.size(), 2u);
      // The second log has only estimated volumes and still gets m3sub 0.015.
      EXPECT_DOUBLE_EQ(st.log[0].m3sob, 0.1);
      EXPECT_DOUBLE_EQ(st.log[1].m3sub, 0.015);
      EXPECT_EQ(st.log[0].diamTopOb, 150);
      EXPECT_EQ(st.log[0].diamTopUb, 140);
      EXPECT_EQ(st.log[1].logLength, 250);
      // m3sk sums the logs' sob volumes, 0.1 + 0.02, and m3sub sums 0.08 + 0.015; the price volume
      // 9 is not added.
      EXPECT_NEAR(st.m3sk, 0.12, 1e-12);
      EXPECT_NEAR(st.m3sub, 0.095, 1e-12);
      // heightLastCut sums the log lengths, 400 + 250, and diamLastCut is the last log's Top ob,
      // 90.
      EXPECT_EQ(st.heightLastCut, 650);
      EXPECT_EQ(st.diamLastCut, 90);
      EXPECT_EQ(st.dbh, 200);
      EXPECT_EQ(st.stemCoord.RT90X, kBaseX);
      EXPECT_EQ(st.stemCoord.RT90Y, kBaseY);
    }
}

// ---- the stem-correction processor's results ----

const std::string kKestromHeader =
    "<KESTROM><KESTROMSettings><ResultRequest><StemInfo><TreeHeight/><StemJoined/><NoTop/><DBHCorrected/>"
    "<Volume Quantity=\"Solid volume on bark\"/></StemInfo></ResultRequest></KESTROMSettings></KESTROM>";

// Wraps one stem's values as a results element for that stem's own Extension.
std::string results(const std::string& values) {
  return "<KESTROMResults><StemInfo>" + values + "</StemInfo></KESTROMResults>";
}

TEST(ReadStems, ProcessorResultsGiveHeightsCorrectionsAndVolume) {
  LanguageScope sv(quorvik::langSwedish);
  for (bool correctHeights : {false, true}) {
    SCOPED_TRACE(correctHeights);
    WorkspaceFixture f;
    // The height correction setting affects only tradhojd; DBH and volume results are taken either
    // way.
    f.settings.chkbxCorrectionTreeHeight = correctHeights;
    auto w = f.workspace();
    StemXml pine, spruce, birchMulti, correctedMulti;
    pine.key = "1";
    // TreeHeight 2000.4 is read as 2000 when not corrected. NoTop 1 sets topplos, and StemJoined
    // false keeps the stem on its own.
    pine.extension = results(
        "<TreeHeight>2000.4</TreeHeight><StemJoined>false</StemJoined><NoTop>1</NoTop><Volume>0.25</Volume>");
    spruce.key = "2";
    spruce.species = 2;
    // "0" and "false" are both read as false.
    spruce.extension = results(
        "<TreeHeight>2000</TreeHeight><StemJoined>0</StemJoined><NoTop>false</NoTop><DBHCorrected>190"
        "</DBHCorrected><Volume>0.5</Volume>");
    birchMulti.key = "3";
    birchMulti.species = 3;
    birchMulti.category = "MultiTreeProcessing";
    // Birch keeps its height under correction.
    birchMulti.extension = results("<TreeHeight>1500</TreeHeight><Volume>0.03</Volume>");
    correctedMulti.key = "4";
    correctedMulti.category = "MultiTreeProcessing";
    correctedMulti.dbh = "100";
    correctedMulti.extension = results("<TreeHeight>1200</TreeHeight><DBHCorrected>104</DBHCorrected>"
                                       "<Volume>0.07</Volume>");
    // kKestromHeader, passed as the object's Extension, asks for height, joining, no-top,
    // corrected DBH and volume per stem; ReadHpr then sets Kestrom.
    readDocument(*w, documentXml({pine, spruce, birchMulti, correctedMulti}, kKestromHeader));
    ASSERT_TRUE(w->Kestrom);
    ASSERT_EQ(w->stems.size(), 4u);
    EXPECT_TRUE(w->messages.empty()) << w->messages.front();
    const auto& s = w->stems;
    // Corrected heights differ by species and processing: pine 1905, spruce 1704, and the
    // multi-tree pine 1141 from 1200.
    EXPECT_EQ(s[0].tradhojd, correctHeights ? 1905 : 2000);
    EXPECT_EQ(s[1].tradhojd, correctHeights ? 1704 : 2000);
    EXPECT_EQ(s[2].tradhojd, 1500);  // birch has no correction
    EXPECT_EQ(s[3].tradhojd, correctHeights ? 1141 : 1200);
    EXPECT_TRUE(s[0].topplos);
    EXPECT_FALSE(s[0].sammanslagen);
    EXPECT_FALSE(s[1].topplos);
    EXPECT_EQ(s[0].dbh, 200);
    // DBHCorrected replaces dbh: the spruce goes from 200 to 190 and the multi-tree stem from 100
    // to 104. The diffs -10 and +4 sum to totDbhCorrectedDiff -6 over 2 stems.
    EXPECT_EQ(s[1].dbh, 190);
    EXPECT_EQ(s[3].dbh, 104);
    // Each result Volume is added to the logs' 0.1.
    EXPECT_NEAR(s[0].m3sk, 0.1 + 0.25, 1e-12);
    EXPECT_NEAR(s[1].m3sk, 0.1 + 0.5, 1e-12);
    EXPECT_NEAR(s[2].m3sk, 0.1 + 0.03, 1e-12);
    EXPECT_NEAR(s[3].m3sk, 0.1 + 0.07, 1e-12);
    EXPECT_EQ(w->stemRead.totDbhCorrected, 2);
    EXPECT_EQ(w->stemRead.totDbhCorrectedDiff, -10 + 4);
    // The expected line ends with a space, which hasLine's whole-line match requires.
    EXPECT_TRUE(hasLine(*w, "2 DBH-värde(n) har korrigerats. "));
  }
}

TEST(ReadStems, AJoinedStemTakesTheContinuationsLogsAndAddsItsVolumes) {
  LanguageScope sv(quorvik::langSwedish);
  WorkspaceFixture f;
  auto w = f.workspace();
  StemXml lower, upper, next;
  lower.key = "1";
  // StemJoined true makes the next stem, which has no results, this stem's continuation.
  lower.extension = results("<TreeHeight>2100</TreeHeight><StemJoined>true</StemJoined><NoTop>false</NoTop>"
                            "<Volume>0.01</Volume>");
  lower.logs = logXml("0.3", "0.25", 200, 500);
  upper.key = "2";  // no results: the continuation
  upper.logs = logXml("0.05", "0.04", 80, 300);
  next.key = "3";
  next.extension = results("<TreeHeight>1800</TreeHeight><StemJoined>false</StemJoined><NoTop>false</NoTop>"
                           "<Volume>0</Volume>");
  readDocument(*w, documentXml({lower, upper, next}, kKestromHeader));
  ASSERT_EQ(w->stems.size(), 2u);
  // The continuation's key 2 is still remembered in stemKeyDict, though the stem itself is not
  // kept.
  EXPECT_TRUE(w->stemRead.stemKeyDict.count(2));
  const auto& joined = w->stems[0];
  // The joined stem holds only the continuation's log, of length 300.
  ASSERT_EQ(joined.log.size(), 1u);
  EXPECT_EQ(joined.log[0].logLength, 300);
  // m3sk adds the lower log's 0.3, the lower result's 0.01 and the upper log's 0.05; m3sub adds
  // 0.25 and 0.04.
  EXPECT_NEAR(joined.m3sk, 0.3 + 0.01 + 0.05, 1e-12);
  EXPECT_NEAR(joined.m3sub, 0.25 + 0.04, 1e-12);
  // heightLastCut is 500 + 300, and diamLastCut is the upper log's Top ob, 80. The height stays
  // the lower stem's 2100.
  EXPECT_EQ(joined.heightLastCut, 800);
  EXPECT_EQ(joined.diamLastCut, 80);
  EXPECT_EQ(joined.tradhojd, 2100);
  EXPECT_EQ(w->stems[1].stemKey, 3);
  EXPECT_EQ(w->stemRead.totJoined, 1);
  // newCoords keeps a slot for the merged stem: 0 for lower, -1 for the continuation, and 1 for
  // next, which sits at stems[1].
  EXPECT_EQ(w->newCoords, (std::vector<int>{0, -1, 1}));
  EXPECT_TRUE(hasLine(*w, "1 sammanslagning(ar) av stammar har gjorts. "));
}

// ---- failures ----

TEST(ReadStems, AFailureCostsOnlyTheRestOfItsSection) {
  WorkspaceFixture f;
  auto w = f.workspace();
  StemXml unknownSpecies, badDbh, badLog, fine;
  unknownSpecies.key = "1";
  // Part 1 fails on the species, and by the expectations below the stem also loses its position,
  // while Parts 2 and 5 still run for it.
  unknownSpecies.species = 9;  // no such species group
  badDbh.key = "2";
  // Part 2 fails on the DBH, which leaves dbh at 0.
  badDbh.dbh = "abc";
  badLog.key = "3";
  // Part 5 fails on a log volume.
  badLog.logs = logXml("x", "0.1", 100, 300);
  fine.key = "4";
  readDocument(*w, documentXml({unknownSpecies, badDbh, badLog, fine}));
  // Each section failure adds one message naming the part and the stem's place in the document,
  // counted from 1. The other sections and the later stems still run.
  EXPECT_EQ(w->messages,
            (std::vector<std::string>{
                "Error inside ReadStems (Part 1) at stem no: 1 (no species group of the machine has the SpeciesGroupKey 9)",
                "Error inside ReadStems (Part 2) at stem no: 2 (DBH \"abc\" is not a number)",
                "Error inside ReadStems (Part 5) at stem no: 3 (LogVolume \"x\" is not a number)"}));
  // All four stems are kept.
  ASSERT_EQ(w->stems.size(), 4u);
  // The first stem lost its position but the later sections ran.
  EXPECT_EQ(w->stems[0].stemCoord.RT90X, 0);
  EXPECT_EQ(w->stems[0].dbh, 200);
  EXPECT_EQ(w->stems[0].log.size(), 1u);
  // The second kept its position and logs, not its diameter.
  EXPECT_EQ(w->stems[1].stemCoord.RT90X, kBaseX);
  EXPECT_EQ(w->stems[1].dbh, 0);
  EXPECT_EQ(w->stems[1].log.size(), 1u);
  EXPECT_EQ(w->stems[3].dbh, 200);
}

TEST(ReadStems, AFailureOutsideTheSectionsEndsTheDocument) {
  WorkspaceFixture f;
  auto w = f.workspace();
  StemXml a, bad, c;
  a.key = "1";
  // A key that is no whole number fails outside the sections.
  bad.key = "not a key";
  c.key = "3";
  readDocument(*w, documentXml({a, bad, c}));
  EXPECT_EQ(w->messages,
            std::vector<std::string>{"Error in ReadStems at stem no: 2 (StemKey \"not a key\" is not a whole number)"});
  // Only the stem before it is kept; the third stem is never read.
  EXPECT_EQ(w->stems.size(), 1u);
  // totStemCount counts every Stem element of the document, read or not.
  EXPECT_EQ(w->stemRead.totStemCount, 3);
}

// The reading's result tells the stem (counted from 1) that could not be
// read at all, with the message the user is shown; the stems before it stay.
// A section's failure costs only its section: the reading succeeds.
TEST(ReadStems, TheResultTellsTheStemTheReadingFailedAt) {
  using quorvik::FileStatus;
  struct Case {
    const char* name;
    std::function<void(std::vector<StemXml>&)> spoil;
    FileStatus status;
    std::int64_t stem;
    std::string message;  // the one message shown; empty: none
    std::size_t kept;     // stems read
  };
  // stem is -1 when nothing failed, and kept is the number of stems before the failing one. The
  // diameter case fails only a section: its message is shown, but the status stays Ok with all
  // three stems kept.
  const Case cases[] = {
      {"every stem read", [](std::vector<StemXml>&) {}, FileStatus::Ok, -1, "", 3},
      {"the first stem without a key", [](std::vector<StemXml>& s) { s[0].key = ""; }, FileStatus::Malformed, 1,
       "Error in ReadStems at stem no: 1 (the stem has no StemKey)", 0},
      {"the third key of letters", [](std::vector<StemXml>& s) { s[2].key = "x"; }, FileStatus::Malformed, 3,
       "Error in ReadStems at stem no: 3 (StemKey \"x\" is not a whole number)", 2},
      {"a diameter that is no number", [](std::vector<StemXml>& s) { s[1].dbh = "abc"; }, FileStatus::Ok, -1,
       "Error inside ReadStems (Part 2) at stem no: 2 (DBH \"abc\" is not a number)", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceFixture f;
    auto w = f.workspace();
    // Three default stems, keyed 1, 2 and 3.
    std::vector<StemXml> stems(3);
    for (std::size_t k = 0; k < stems.size(); ++k) stems[k].key = std::to_string(k + 1);
    c.spoil(stems);
    std::vector<std::string> shown;
    const quorvik::FileResult read = readStemsOf(*w, documentXml(stems), shown);
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.stem, c.stem);
    EXPECT_EQ(shown, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    // reason carries the message only on failure; after a section failure it stays empty.
    EXPECT_EQ(read.reason, read.success() ? "" : c.message);
    EXPECT_EQ(w->stems.size(), c.kept);
  }
}

// The message of a stem that cannot be read says why, and quotes the file's
// value cleaned and cut short: a hostile value cannot fill or break the log.
TEST(ReadStems, TheMessageSaysWhyAStemCouldNotBeRead) {
  struct Case {
    const char* name;
    std::function<void(StemXml&)> spoil;
    std::string message;
  };
  // 300 digits, beyond any integer type, are quoted as their first 40 characters followed by
  // "...".
  const std::string longKey(300, '7');
  // Spaces around a key are trimmed from the quote ("12a"). The control character written as
  // &#x1B; is dropped, leaving "1[2J". The species key is quoted in full, not as its low 32 bits.
  const Case cases[] = {
      {"no key", [](StemXml& s) { s.key = ""; }, "Error in ReadStems at stem no: 1 (the stem has no StemKey)"},
      {"key of letters", [](StemXml& s) { s.key = " 12a "; },
       "Error in ReadStems at stem no: 1 (StemKey \"12a\" is not a whole number)"},
      {"key beyond any number", [&](StemXml& s) { s.key = longKey; },
       "Error in ReadStems at stem no: 1 (StemKey \"" + longKey.substr(0, 40) + "...\" is not a whole number)"},
      {"control characters", [](StemXml& s) { s.key = "1&#x1B;[2J"; },
       "Error in ReadStems at stem no: 1 (StemKey \"1[2J\" is not a whole number)"},
      // The low 32 bits of this key are 1, a group the machine has.
      {"species key beyond int", [](StemXml& s) { s.species = 4294967297; },
       "Error inside ReadStems (Part 1) at stem no: 1 (no species group of the machine has the SpeciesGroupKey "
       "4294967297)"},
      {"reference height", [](StemXml& s) {
         s.refDiam = "<ReferenceDiameter referenceDiameterHeight=\"low\">180</ReferenceDiameter>";
       },
       "Error inside ReadStems (Part 2) at stem no: 1 (referenceDiameterHeight \"low\" is not a number)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceFixture f;
    auto w = f.workspace();
    StemXml stem;
    c.spoil(stem);
    // One stem per case, so every message names stem 1.
    readDocument(*w, documentXml({stem}));
    EXPECT_EQ(w->messages, std::vector<std::string>{c.message});
  }
}

// ---- SkrivLogg ----

TEST(SkrivLogg, BoomAnglesAreDeactivatedWhenMoreThanFivePercentLackThem) {
  LanguageScope sv(quorvik::langSwedish);
  for (int missing : {5, 6}) {
    WorkspaceFixture f;
    auto w = f.workspace();
    // With 100 stems, each missing angle is 1 %.
    w->stems.resize(100);
    w->stemRead.totStemCount = 100;
    // An extent and the angle flag, as they would be after reading positioned stems with crane
    // angles.
    w->maxY = kBaseY;
    w->kranvinkel = true;
    w->stemRead.totKranvMiss = missing;
    runSkrivLogg(*w);
    // 6 of 100 is more than 5 %, while 5 of 100 keeps the angles.
    const bool deactivated = missing == 6;
    EXPECT_EQ(w->kranvinkel, !deactivated);
    // Deactivating the angles also turns off the crane angle controls.
    EXPECT_EQ(w->kranvinkelControlsEnabled, !deactivated);
    const std::string line = "Kranvinkel har inaktiverats eftersom 6 % av stammarna har en kranvinkel satt till noll.";
    EXPECT_EQ(hasLine(*w, line), deactivated);
  }
}

TEST(SkrivLogg, SummaryOfAllDocumentsGoesAboveTheirLines) {
  struct LangCase {
    int language;
    std::string expected;
  };
  const LangCase cases[] = {
      {quorvik::langSwedish,
       "\n"
       "DBH har korrigerats för 2 flerträdshanterade stammar p.g.a. felaktig diameterregistrering.\n"
       "3 DBH-värde(n) har korrigerats enl Kestrom (8%). Genomsnittlig korrigering: -3.3 mm\n"
       "4 DBH-värde(n) har korrigerats där DBH>refDia (10%). Genomsnittlig korrigering: -12.5 mm\n"
       "1 sammanslagning(ar) av stammar har gjorts. \n"
       "5 fälld(a) stammar har avvisats.\n"
       "2 upparbetad(e) stam(mar) utan koordinater har avvisats.\n"
       "6 stam(mar) har avvisats p.g.a. dubletter.\n"
       "Inläsningen har resulterat i 38 upparbetade stammar från totalt 52 stammar.\n"
       "\n"
       "doc.hpr:\n"},
      {quorvik::langEnglish,
       "\n"
       "DBH corrected for 2 multi tree processed stems due to wrong diameter registration.\n"
       "3DBH-values corrected according to Kestrom (8%). Mean correction: -3.3 mm\n"
       "4DBH-values corrected where DBH>refDia (10%). Mean correction: -12.5 mm\n"
       "1 mergers of stems carried out.\n"
       "5 felled stems rejected\n"
       "2 processed stem without coordantes rejected.\n"
       "6 stem rejected due to duplicates.\n"
       "Parsing has resutled in 38 processed stem from total 52 stems.\n"
       "\n"
       "doc.hpr:\n"},
      {quorvik::langNorwegian,
       "\n"
       "DBH har korrigerats för 2 flerträdshanterade stammar p.g.a. felaktig diameterregistrering.\n"
       "3 DBH-värde(n) har korrigerats enl Kestrom (8%). Genomsnittlig korrigering: -3.3 mm\n"
       "4 DBH-värde(n) har korrigerats där DBH>refDia (10%). Genomsnittlig korrigering: -12.5 mm\n"
       "1 sammanslagning(ar) av stammar har gjorts. \n"
       "5 fälld(a) stammar har avvisats.\n"
       "2 upparbetad(e) stam(mar) utan koordinater har avvisats.\n"
       "6 stam(mar) har avvisats p.g.a. dubletter.\n"
       "Inläsningen har resulterat i 38 upparbetade stammar från totalt 52stammer.\n"
       "\n"
       "doc.hpr:\n"},
  };
  for (const auto& c : cases) {
    LanguageScope lang(c.language);
    WorkspaceFixture f;
    auto w = f.workspace();
    // The 40 stems are the base of the percentages: 3 of 40 is 7.5 %, shown as 8%, and 4 of 40 is
    // 10%.
    w->stems.resize(40);
    w->maxY = kBaseY;
    // Memo1 already holds a document's line; the summary goes above it, with an empty line before
    // and after.
    w->texts.Memo1 = "doc.hpr:\n";
    w->stemRead.totStemCount = 52;
    w->stemRead.totDasa140mth = 2;
    // Mean corrections are diff over count: -10 / 3 gives -3.3 mm, and -50 / 4 gives -12.5 mm.
    w->stemRead.totDbhCorrected = 3, w->stemRead.totDbhCorrectedDiff = -10;
    w->stemRead.totDbhFel = 4, w->stemRead.totDbhFelDiff = -50;
    w->stemRead.totJoined = 1;
    w->stemRead.totFelled = 5;
    // The rejected count without coordinates is missing minus assigned, 3 - 1 = 2.
    w->stemRead.totMissingCoords = 3, w->stemRead.totAssignedCoords = 1;
    w->stemRead.totDubletter = 6;
    runSkrivLogg(*w);
    // Equality of the whole text checks the wording, the order and every newline.
    EXPECT_EQ(w->texts.Memo1, c.expected);
  }
}

TEST(ReadStems, PerDocumentLinesInEveryLanguage) {
  struct LangCase {
    int language;
    std::vector<std::string> lines;
  };
  const LangCase cases[] = {
      {quorvik::langSwedish,
       {"DBH har korrigerats för 1 flerträdshanterade stammar p.g.a. felaktig diameterregistrering.",
        "1 fällda stammar har avvisats.", "1 upparbetade stammar utan koordinater har avvisats.",
        "1 stammar har avvisats p.g.a. dubletter."}},
      {quorvik::langEnglish,
       {"DBH has been corrected for 1 multi tree handled stems due to error in diameter registration",
        "1 felled stem(s) rejected.", "1 processed stem(s) without coordinates rejected.",
        "1 stem(s) rejected (duplicates)."}},
      {quorvik::langNorwegian,
       {"DBH er korrigert for1 flerträdshanterade stammar p.g.a. felaktig diameterregistrering.",
        "1 fällda stammar har avvisats.", "1 upparbetade stammar utan koordinater har avvisats.",
        "1 stammer er avvist p.g.a dubletter"}},
      {quorvik::langFinnish,
       {"DBH has been corrected for 1 multi tree handled stems due to error in diameter registration",
        "1 felled stem(s) rejected.", "1 processed stem(s) without coordinates rejected.",
        "1 stem(s) rejected (duplicates)."}},
  };
  for (const auto& c : cases) {
    LanguageScope lang(c.language);
    WorkspaceFixture f;
    auto w = f.workspace();
    StemXml multi, felled, dup, unplaced;
    multi.key = "1";
    multi.category = "MultiTreeProcessing";
    multi.dbh = "90";
    // DBH 90 with a smaller reference of 80 on a multi-tree stem gives the correction line.
    multi.refDiam = "<ReferenceDiameter>80</ReferenceDiameter>";
    felled.key = "2";
    felled.category = "SingleTreeFelling";
    // Key 1 repeats within the same document and is rejected as a duplicate.
    dup.key = "1";
    unplaced.key = "4";
    unplaced.position.clear();
    readDocument(*w, documentXml({multi, felled, dup, unplaced}));
    // The lines come in a fixed order: DBH correction, felled, without coordinates, duplicates.
    // The Finnish case expects the English texts.
    EXPECT_EQ(logLines(*w), c.lines);
  }
}

// ---- the real production files ----

struct RealFileCase {
  const char* file;
  // Totals expected from the file: Stem elements, stems kept, felled, multi-tree, DBH corrections
  // and missing crane angles.
  int stemElements, accepted, felled, multiTree, dbhFel, kranvMiss;
  // Whether crane angles stay active once SkrivLogg has judged the whole file.
  bool kranvinkelAfterSkrivLogg;
  // The first accepted stem as the file holds it.
  long long key;
  int trslFS, dbh, craneAngle, craneLength, machineDirection, craneAngleLastLog;
  double hdop;
  int satellites;
  // The first kept stem's position in degrees, converted with geoToGrid for the comparison.
  double lat, lon;
  int hoh, logs, heightLastCut;
  double m3sk, m3sub;
};

// Printed as its name in the test listing, not as the record's bytes.
void PrintTo(const RealFileCase& c, std::ostream* os) { *os << c.file; }

class RealFiles : public ::testing::TestWithParam<RealFileCase> {};

TEST_P(RealFiles, StemsPositionsAndCraneDataAsTheFileHoldsThem) {
  const RealFileCase& c = GetParam();
  WorkspaceFixture f;
  auto w = f.workspace();
  HprDocument d;
  const quorvik::FileResult loaded = quorvik::loadHprDocument(quorvik::testing::realHpr(c.file), d);
  ASSERT_TRUE(loaded) << loaded.reason;
  w->ReadHpr(d);
  w->ReadStems(d);
  // Species group messages are filtered out; any other message fails the test.
  const auto messages = quorvik::testing::withoutSpeciesGroupMessages(w->messages);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(w->stemRead.totStemCount, c.stemElements);
  ASSERT_EQ(static_cast<int>(w->stems.size()), c.accepted);
  EXPECT_EQ(w->stemRead.totFelled, c.felled);
  // None of the files has a stem without a position.
  EXPECT_EQ(w->stemRead.totMissingCoords, 0);
  EXPECT_EQ(w->stemRead.totDbhFel, c.dbhFel);
  EXPECT_EQ(w->stemRead.totKranvMiss, c.kranvMiss);
  int multi = 0;
  for (const auto& s : w->stems) multi += s.mth;
  EXPECT_EQ(multi, c.multiTree);
  // One area bubble for each kept stem.
  EXPECT_EQ(static_cast<int>(w->series[Layer::serAreal].items.size()), c.accepted);

  const auto& s = w->stems.front();
  EXPECT_EQ(s.stemKey, c.key);
  EXPECT_EQ(s.trslFS, c.trslFS);
  EXPECT_EQ(s.dbh, c.dbh);
  const auto& sc = s.stemCoord;
  EXPECT_EQ(sc.craneAngle, c.craneAngle);
  EXPECT_EQ(sc.craneLength, c.craneLength);
  EXPECT_EQ(sc.machineDirection, c.machineDirection);
  EXPECT_EQ(sc.craneAngleLastLog, c.craneAngleLastLog);
  EXPECT_DOUBLE_EQ(sc.HDOP, c.hdop);
  EXPECT_EQ(sc.numSatellites, c.satellites);
  // The expected position is converted here with geoToGrid, so the comparison is made in whole
  // grid metres.
  auto g = CoordTransform::geoToGrid(c.lat, c.lon, "SWEREF99");
  EXPECT_EQ(sc.RT90X, g.X);
  EXPECT_EQ(sc.RT90Y, g.Y);
  EXPECT_EQ(sc.hoh, c.hoh);
  EXPECT_EQ(static_cast<int>(s.log.size()), c.logs);
  EXPECT_EQ(s.heightLastCut, c.heightLastCut);
  EXPECT_NEAR(s.m3sk, c.m3sk, 1e-9);
  EXPECT_NEAR(s.m3sub, c.m3sub, 1e-9);

  // SkrivLogg decides from the whole file whether crane angles stay active.
  runSkrivLogg(*w);
  EXPECT_EQ(w->kranvinkel, c.kranvinkelAfterSkrivLogg);
}

// In the first file 1 of 9 stems lacks a boom angle, 11 %, so angles are deactivated. The second
// file has no angle for any of its 29 kept stems, and files with 0 missing keep them. Kept plus
// felled stems give the element count: 29 + 2 = 31, and 109 + 32 = 141.
INSTANTIATE_TEST_SUITE_P(
    ReadStems, RealFiles,
    ::testing::Values(
        // 2.1: crane data in the Extension after SessionId, MeanCraneLength in cm; one stem has boom angle 0.
        RealFileCase{"HPR_V0201_MaxiXplorer_0310_20170309.hpr", 9, 9, 0, 0, 4, 1, false, 163859, 2, 181, 34, 9,
                     223, 0, 0.9, 9, 60.92401, 9.30683, 0, 6, 1922, 0.3163, 0.2773},
        // 3.0: positions only, no crane data at all.
        RealFileCase{"HPR_V0300_TimberMaticH_020125_20210211.hpr", 31, 29, 2, 0, 0, 29, false, 5104500, 2, 91, 0, 0,
                     0, 0, 0, 0, 59.99983, 10.79829, 201, 1, 374, 0.022, 0.018},
        // 3.3 with multi-tree stems: BoomPositioning with bearing.
        RealFileCase{"HPR_V0303_MaxiXplorer_031900_20200320_MTPS.hpr", 4, 4, 0, 2, 1, 0, true, 307311, 2, 306, 270,
                     9, 304, 0, 0, 0, 60.3781466, 10.0551066, 0, 2, 1050, 0.536, 0.4802},
        RealFileCase{"HPR_V0303_MaxiXplorer_0324_20220424.hpr", 5, 5, 0, 0, 3, 0, true, 95383, 2, 202, 332, 8, 130,
                     0, 0, 0, 63.2259533, 10.0618183, 0, 2, 608, 0.1374, 0.1211},
        // 3.6: BoomPositioning at felling and at the last log cut.
        RealFileCase{"HPR_V0306_TimberMaticH_021015_20241119.hpr", 141, 109, 32, 6, 24, 0, true, 24745400, 3, 114,
                     86, 10, 202, 79, 0, 0, 63.7111916, 11.49926, 176, 1, 520, 0.039, 0.039}),
    [](const auto& info) {
      // gtest parameter names may hold only letters, digits and underscores.
      std::string n = info.param.file;
      n = n.substr(0, n.find(".hpr"));
      // The name loses ".hpr", and every other character is replaced by '_'; the cast to unsigned
      // char keeps isalnum defined for bytes above 127.
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
