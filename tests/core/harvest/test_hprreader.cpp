// The sequential production file reader and the chunk writer: real files,
// namespace variants, duplicates, limits, and documents read back alike.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/messagesink.h"
#include "common/regularfile.h"
#include "common/xmlnames.h"
#include "harvest/hprreader.h"
#include "harvest/hprwriter.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

using typedefsReadHpr::THprData;
using typedefsReadHpr::TStem;

// A reading that must succeed; the reason is shown when it does not.
::testing::AssertionResult readOk(const FileResult& read) {
  if (read) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << read.reason;
}

// Test files are looked up under the build-supplied QUORVIK_TEST_DATA directory, in its hpr
// subfolder, so the tests depend on that macro pointing at the checked-in data.
std::filesystem::path realHpr(const std::string& name) {
  return std::filesystem::path(QUORVIK_TEST_DATA) / "hpr" / name;
}

// Real production files of several format versions; every test that loops over this array reads
// each one, and a failing iteration is named by SCOPED_TRACE.
const char* realFiles[] = {"HPR_V0201_MaxiXplorer_0310_20170309.hpr", "HPR_V0300_TimberMaticH_020125_20210211.hpr",
                           "HPR_V0303_MaxiXplorer_031900_20200320_MTPS.hpr", "HPR_V0303_MaxiXplorer_0324_20220424.hpr",
                           "HPR_V0306_TimberMaticH_021015_20241119.hpr"};

// Processed stems of a document counted independently, with their StemKeys.
std::vector<std::int64_t> processedStemKeys(const std::filesystem::path& file) {
  // Counts stems independently of the reader under test, using pugixml directly, so the two stem
  // lists can be compared key by key in document order.
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file(file.c_str()));
  std::vector<std::int64_t> keys;
  for (auto machine : doc.document_element().children()) {
    // localName strips any namespace prefix, so the count works whatever prefix the file uses.
    if (localName(machine) != "Machine") continue;
    for (auto stem : machine.children()) {
      if (localName(stem) != "Stem") continue;
      // A stem with no StemKey element is recorded as key 0; std::stoll throws if the key text is
      // not numeric.
      std::int64_t key = 0;
      bool processed = false;
      for (auto c : stem.children()) {
        if (localName(c) == "StemKey") key = std::stoll(c.text().get());
        // Only processed stems, single or multi tree, are counted; felled-only stems are skipped,
        // because the reader does not store them either.
        if (localName(c) == "SingleTreeProcessedStem" || localName(c) == "MultiTreeProcessedStem") processed = true;
      }
      // The key is pushed after all children are seen, because the StemKey and processed elements
      // may come in either order.
      if (processed) keys.push_back(key);
    }
  }
  return keys;
}

TEST(HprReader, RealFilesGiveEveryProcessedStem) {
  for (const char* name : realFiles) {
    SCOPED_TRACE(name);
    THprData d;
    RecordingSink sink;
    HprReadOptions options;
    options.sink = &sink;
    // Each real file must read without failure and, checked at the end, without a single message
    // reaching the sink.
    ASSERT_TRUE(readOk(readHprFile(d, realHpr(name), options)));
    auto keys = processedStemKeys(realHpr(name));
    ASSERT_EQ(d.stem.size(), keys.size());
    // Both lists come from document order, so equal keys at equal positions show that the reader
    // neither reorders nor drops processed stems.
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(d.stem[i].stemKey, keys[i]);
    EXPECT_FALSE(d.objDef.empty());
    EXPECT_FALSE(d.spGrDef.empty());
    EXPECT_FALSE(d.machineKey.empty());
    for (const TStem& s : d.stem) {
      // The species group index must send every stem's group key to the same definition slot
      // recorded in the stem's trsl.
      EXPECT_EQ(d.spGrIndexDict.at(s.spGrKey), s.trsl);
      EXPECT_FALSE(s.log.empty());
      EXPECT_GT(s.dbh, 0);
    }
    EXPECT_EQ(sink.messages, std::vector<std::string>{});
  }
}

TEST(HprReader, RealFileFirstStemValues) {
  THprData d;
  // Fixed values from the first stem of one known file; they change only if the reader's mapping
  // of elements to fields changes.
  ASSERT_TRUE(readOk(readHprFile(d, realHpr("HPR_V0201_MaxiXplorer_0310_20170309.hpr"))));
  ASSERT_FALSE(d.stem.empty());
  const TStem& s = d.stem.front();
  EXPECT_EQ(s.stemKey, 163859);
  EXPECT_EQ(s.objKey, 88);
  EXPECT_EQ(s.opKey, 3);
  EXPECT_EQ(s.stemNo, 99);
  EXPECT_EQ(s.dbh, 181);
  EXPECT_EQ(s.refDiam, 184);
  EXPECT_EQ(s.refDiam_pos, 91);
  EXPECT_DOUBLE_EQ(s.Lat, 60.92401);  // the base machine position, not the crane tip
  EXPECT_DOUBLE_EQ(s.Long, 9.30683);
  EXPECT_EQ(s.BoomAngle, 34);
  EXPECT_EQ(s.BoomExt, 852);
  EXPECT_EQ(s.MachineBearing, 223);
  EXPECT_EQ(s.NoOfSatellites, 9);
  EXPECT_EQ(s.FellCutStartTime, "2017-03-09T11:15:19.0300000+01:00");
  EXPECT_EQ(s.creationDate, "2017-03-09T15:15:51.265625+01:00");
  ASSERT_EQ(s.stemGrade.size(), 1u);
  EXPECT_EQ(s.stemGrade[0], std::make_pair(0, 1));
  EXPECT_DOUBLE_EQ(s.log[0].m3sob, 0.0116);
  EXPECT_DOUBLE_EQ(s.log[0].m3sub, 0.0104);
  EXPECT_EQ(s.log[0].prodKey, 999999);
  EXPECT_EQ(s.log[0].manCutReason, "Other manual");
  EXPECT_EQ(s.FirstLogStartTime, "2017-03-09T11:15:31.6900000+01:00");
  double sob = 0;
  for (const auto& l : s.log) sob += l.m3sob;
  // The stem volume must equal the sum of its log volumes, so the reader derives it from the logs
  // rather than storing a separate figure.
  EXPECT_DOUBLE_EQ(s.m3sob, sob);
  // The last cut diameter is taken from the top over-bark diameter of the stem's last log.
  EXPECT_EQ(s.diamLastCutOb, s.log.back().diamTopOb);
}

// A small document: machine key, species groups, and the given stems.
std::string doc(const std::string& stems, const std::string& machineKey = "M1",
                const std::string& creation = "2024-05-01T10:00:00+02:00", const std::string& spGrUser = "Pine",
                const std::string& ns = "", const std::string& uri = "urn:quillane:stanford2010") {
  // With a prefix, every element name gets "ns:" and the namespace is declared as xmlns:ns; with
  // none, a default xmlns is declared.
  std::string p = ns.empty() ? "" : ns + ":";
  std::string xmlns = ns.empty() ? "xmlns" : "xmlns:" + ns;
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + p + "HarvestedProduction " + xmlns + "=\"" + uri +
                  "\">";
  s += "<" + p + "HarvestedProductionHeader><" + p + "CreationDate>" + creation + "</" + p + "CreationDate></" + p +
       "HarvestedProductionHeader>";
  s += "<" + p + "Machine><" + p + "MachineKey>" + machineKey + "</" + p + "MachineKey>";
  s += "<" + p + "SpeciesGroupDefinition><" + p + "SpeciesGroupKey>1</" + p + "SpeciesGroupKey><" + p +
       "SpeciesGroupUserID>" + spGrUser + "</" + p + "SpeciesGroupUserID><" + p + "SpeciesGroupInfo>1</" + p +
       "SpeciesGroupInfo></" + p + "SpeciesGroupDefinition>";
  // The object name holds an escaped ampersand, so the readers are checked to unescape it to "Ås &
  // co".
  s += "<" + p + "ObjectDefinition><" + p + "ObjectKey>7</" + p + "ObjectKey><" + p + "ObjectName>Ås &amp; co</" + p +
       "ObjectName><" + p + "ContractNumber>4711</" + p + "ContractNumber><" + p + "StartDate>2024-04-30</" + p +
       "StartDate></" + p + "ObjectDefinition>";
  // The stems arrive unprefixed, so they are rewritten character by character; for example,
  // "<Stem></Stem>" with prefix "sf" becomes "<sf:Stem></sf:Stem>".
  if (!p.empty()) {
    // prefix every element of the stems too
    std::string out;
    for (std::size_t i = 0; i < stems.size(); ++i) {
      out += stems[i];
      // A prefix goes after each opening "<" unless the next character is "/" (handled below) or
      // "!", which starts a comment or similar markup, not an element.
      if (stems[i] == '<' && i + 1 < stems.size() && stems[i + 1] != '/' && stems[i + 1] != '!') out += p;
      // For a closing tag, the "/" is copied here and the index is advanced past it, so the loop
      // does not copy it a second time.
      if (stems[i] == '<' && i + 1 < stems.size() && stems[i + 1] == '/') {
        out += '/';
        out += p;
        ++i;
      }
    }
    s += out;
  } else {
    s += stems;
  }
  s += "</" + p + "Machine></" + p + "HarvestedProduction>";
  return s;
}

// Builds one Stem element with object 7 and species group 1, both defined by doc(); `before` lands
// between the keys and the stem-kind element, where coordinates and boom positions go.
std::string stem(int key, const std::string& inner = "", const std::string& kind = "SingleTreeProcessedStem",
                 const std::string& before = "") {
  return "<Stem><StemKey>" + std::to_string(key) + "</StemKey><ObjectKey>7</ObjectKey><SpeciesGroupKey>1</SpeciesGroupKey>" +
         before + "<" + kind + ">" + (inner.empty() ? "<DBH>200</DBH>" : inner) + "</" + kind + "></Stem>";
}

// std::to_string writes six decimals, so a volume of 0.1 appears as "0.100000"; the start time,
// when given, goes into the log's Extension element.
std::string logXml(double sob, const std::string& start = "") {
  return "<Log><LogKey>1</LogKey><ProductKey>3</ProductKey><LogVolume logVolumeCategory=\"m3sob\">" +
         std::to_string(sob) + "</LogVolume>" +
         (start.empty() ? "" : "<Extension><CuttingStartTime>" + start + "</CuttingStartTime></Extension>") +
         "<LogMeasurement><LogDiameter logDiameterCategory=\"Top ob\">120</LogDiameter><LogLength>430</LogLength>"
         "</LogMeasurement></Log>";
}

TEST(HprReader, AnyNamespaceUriAndPrefix) {
  const std::string stems = stem(1) + stem(2, "<DBH>150</DBH>" + logXml(0.1));
  struct Case {
    const char* prefix;
    const char* uri;
  } cases[] = {{"", "urn:quillane:stanford2010"}, {"sf", "urn:other:stanford"}, {"x", "http://example.org/hpr"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " " + c.uri);
    THprData d;
    ASSERT_TRUE(readOk(readHprText(d, doc(stems, "M1", "2024-05-01T10:00:00+02:00", "Pine", c.prefix, c.uri))));
    ASSERT_EQ(d.stem.size(), 2u);
    // Checking the second stem's DBH, log and log length shows that prefixed elements nested below
    // the stem are read too, not only the stem element.
    EXPECT_EQ(d.stem[1].dbh, 150);
    ASSERT_EQ(d.stem[1].log.size(), 1u);
    EXPECT_EQ(d.stem[1].log[0].logLength, 430);
    EXPECT_EQ(d.objDef.at(0).objName, "Ås & co");
  }
}

TEST(HprReader, StemElementsAndTheirRules) {
  std::string base = "<StemCoordinates receiverPosition=\"Base machine position\"><Latitude>59.5</Latitude>"
                     "<Longitude>17.25</Longitude><Altitude>40</Altitude></StemCoordinates>";
  std::string tip = "<StemCoordinates receiverPosition=\"Crane tip position when felling the tree\"><Latitude>1</Latitude>"
                    "<Longitude>2</Longitude><Altitude>3</Altitude></StemCoordinates>";
  std::string boom = "<BoomPositioning boomPositioningCategory=\"Felling\"><BoomAngle>11</BoomAngle>"
                     "<BoomExtension>510</BoomExtension><MachineBearing>90</MachineBearing></BoomPositioning>";
  std::string boomCut = "<BoomPositioning boomPositioningCategory=\"Cutting\"><BoomAngle>99</BoomAngle>"
                        "<BoomExtension>999</BoomExtension></BoomPositioning>";
  std::string ext = "<Extension><CraneAngle>22</CraneAngle><MeanCraneLength>620</MeanCraneLength>"
                    "<MachineBearing>180</MachineBearing></Extension>";
  // Seven stems are written, but two are only felled, so five are expected back; the comments on
  // each line give the rule that case tests.
  std::string text = doc(stem(1, "", "SingleTreeProcessedStem", base + tip) +   // base position kept
                         stem(2, "", "SingleTreeProcessedStem", tip) +          // crane tip only: no position
                         stem(3, "<DBH>90</DBH>", "SingleTreeFelledStem") +     // felled: not stored
                         stem(4, "", "SingleTreeProcessedStem", ext + boom) +   // the later element wins
                         stem(5, "", "SingleTreeProcessedStem", boom + ext) +
                         stem(6, "", "SingleTreeProcessedStem", boomCut) +      // other category skipped
                         stem(7, "<DBH>100</DBH>", "MultiTreeFelledStem"));
  THprData d;
  ASSERT_TRUE(readOk(readHprText(d, text)));
  ASSERT_EQ(d.stem.size(), 5u);
  EXPECT_DOUBLE_EQ(d.stem[0].Lat, 59.5);
  EXPECT_DOUBLE_EQ(d.stem[0].Long, 17.25);
  EXPECT_DOUBLE_EQ(d.stem[0].Alt, 40);
  // The second stem carries only a crane-tip position, which is not stored, so its coordinates
  // stay zero.
  EXPECT_EQ(d.stem[1].Lat, 0);
  EXPECT_EQ(d.stem[1].Long, 0);
  EXPECT_EQ(d.stem[2].stemKey, 4);
  EXPECT_EQ(d.stem[2].BoomAngle, 11);
  EXPECT_EQ(d.stem[2].BoomExt, 510);
  // For stem 4 the Felling BoomPositioning follows the Extension, so its angle 11, extension 510
  // and bearing 90 win.
  EXPECT_EQ(d.stem[2].MachineBearing, 90);
  // For stem 5 the Extension comes last, so its CraneAngle 22, MeanCraneLength 620 and bearing 180
  // fill the boom fields.
  EXPECT_EQ(d.stem[3].BoomAngle, 22);
  EXPECT_EQ(d.stem[3].BoomExt, 620);
  EXPECT_EQ(d.stem[3].MachineBearing, 180);
  // The two felled stems, keys 3 and 7, are counted in fallda even though they are not stored.
  EXPECT_EQ(d.fallda, 2);
  EXPECT_EQ(d.stem.back().stemKey, 6);
  // A Cutting boom position is ignored, so stem 6 keeps its boom extension at zero.
  EXPECT_EQ(d.stem.back().BoomExt, 0);
}

TEST(HprReader, LogsTimesAndTheLogLimit) {
  // The three logs carry start times T1 to T3; the first and last of these become the stem's first
  // and last log start times.
  std::string three = "<DBH>300</DBH>" + logXml(0.1, "T1") + logXml(0.2, "T2") + logXml(0.3, "T3");
  std::string many = "<DBH>300</DBH>";
  // Thirty-two logs exceed the limit of thirty, so the reader keeps thirty, stops reading the stem
  // and reports once to the sink.
  for (int i = 0; i < 32; ++i) many += logXml(0.01);
  THprData d;
  RecordingSink sink;
  HprReadOptions options;
  options.sink = &sink;
  ASSERT_TRUE(readOk(readHprText(d, doc(stem(1, three) + stem(2, many)), options)));
  ASSERT_EQ(d.stem.size(), 2u);
  EXPECT_EQ(d.stem[0].FirstLogStartTime, "T1");
  EXPECT_EQ(d.stem[0].LastLogStartTime, "T3");
  // 0.1 + 0.2 + 0.3 is compared with a tolerance, because the sum of these doubles is not exactly
  // 0.6.
  EXPECT_NEAR(d.stem[0].m3sob, 0.6, 1e-12);
  EXPECT_EQ(d.stem[1].log.size(), 30u);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], "Stam med fler än 30 stockar finns i filen. Inläsning av stam avbryts.");
}

TEST(HprReader, MultiTreeBunchesAreCounted) {
  auto mt = [](int key, int bunch) {
    return stem(key, "<StemBunchKey>" + std::to_string(bunch) + "</StemBunchKey><DBH>80</DBH>", "MultiTreeProcessedStem");
  };
  THprData d;
  // Bunch 5 has three stems, bunch 6 one and bunch 7 two; stem 4 is single-tree, so it lies in no
  // bunch.
  ASSERT_TRUE(readOk(readHprText(d, doc(mt(1, 5) + mt(2, 5) + mt(3, 5) + stem(4) + mt(5, 6) + mt(6, 7) + mt(7, 7)))));
  ASSERT_EQ(d.stem.size(), 7u);
  std::vector<int> counts;
  for (const auto& s : d.stem) counts.push_back(s.NoMTHStems);
  // Each multi-tree stem carries the size of its bunch, and the single-tree stem carries zero.
  EXPECT_EQ(counts, (std::vector<int>{3, 3, 3, 0, 1, 2, 2}));
  EXPECT_TRUE(d.stem[0].mth);
  EXPECT_FALSE(d.stem[3].mth);
  EXPECT_EQ(d.stem[0].stemBunchKey, 5);
}

TEST(HprReader, DuplicatesAcrossDocumentsKeepTheEarliestCreationDate) {
  THprData d;
  // The first document is created at 08:00 UTC; its offset is +02:00.
  ASSERT_TRUE(readOk(readHprText(d, doc(stem(1) + stem(2), "M1", "2024-05-02T10:00:00+02:00"))));
  // Stem 2 appears again, created at 08:30 UTC, which is later, so its first date stays and the
  // stem is not added a second time.
  ASSERT_TRUE(readOk(readHprText(d, doc(stem(2) + stem(3), "M1", "2024-05-02T09:30:00+01:00"))));  // later: kept
  // Stem 1 appears again with 23:00 UTC the day before, which is earlier, so its stored creation
  // date is replaced; the stem count stays three.
  ASSERT_TRUE(readOk(readHprText(d, doc(stem(1), "M1", "2024-05-01T23:00:00+00:00"))));  // earlier instant
  ASSERT_EQ(d.stem.size(), 3u);
  EXPECT_EQ(d.stem[0].creationDate, "2024-05-01T23:00:00+00:00");
  EXPECT_EQ(d.stem[1].creationDate, "2024-05-02T10:00:00+02:00");
  // The last harvest date is expected to stay the first document's creation date text after all
  // three reads.
  EXPECT_EQ(d.LastHarvDate, "2024-05-02T10:00:00+02:00");
}

TEST(HprReader, StemKeysDifferingOnlyAboveThirtyTwoBitsAreTwoStems) {
  THprData d;
  // 4294967297 is 2^32 + 1, so its low 32 bits equal those of key 1; two stems result only if keys
  // are kept at full 64-bit width.
  ASSERT_TRUE(readOk(readHprText(d, doc(stem(1) + "<Stem><StemKey>4294967297</StemKey><SpeciesGroupKey>1</SpeciesGroupKey>"
                                                     "<SingleTreeProcessedStem><DBH>1</DBH></SingleTreeProcessedStem>"
                                                     "</Stem>"))));
  EXPECT_EQ(d.stem.size(), 2u);
}

TEST(HprReader, SpeciesGroupsMergeByUserIdAcrossMachines) {
  THprData d;
  // The first two machines both name their species group "Pine"; the third names it "Spruce".
  ASSERT_TRUE(readOk(readHprText(d, doc(stem(1), "AB12C3456"))));
  ASSERT_TRUE(readOk(readHprText(d, doc(stem(2), "12345-6"))));
  ASSERT_TRUE(readOk(readHprText(d, doc(stem(3), "X9", "2024-05-01T10:00:00+02:00", "Spruce"))));
  ASSERT_EQ(d.spGrDef.size(), 2u);
  // Read group keys are offset by the machine key number (3468 and 129 here), and same-named
  // groups from different machines merge into one definition that holds both offset keys.
  EXPECT_EQ(d.spGrDef[0].spGrKeyArr, (std::vector<int>{1 + 3468, 1 + 129}));
  EXPECT_EQ(d.stem[0].trsl, 0);
  EXPECT_EQ(d.stem[1].trsl, 0);
  EXPECT_EQ(d.stem[2].trsl, 1);
  // The second machine's group key 1 is stored as 1 + 129 = 130, and the stem keeps its own
  // machine key.
  EXPECT_EQ(d.stem[1].spGrKey, 130);
  EXPECT_EQ(d.stem[1].machKey, "12345-6");
}

TEST(HprReader, MachineKeyNumber) {
  // Expected numbers for sample machine keys, including empty, letter-only and very long keys;
  // each failure prints the key.
  const std::pair<const char*, int> cases[] = {
      {"AB12C3456", 3468}, {"12345-6", 129}, {"", 0}, {"ABC", 0}, {"1234567", 12345}, {"12", 12},
      {"A1B22C333D4444", 1 + 22 + 333 + 4444}, {"4444D", 444}, {"99999999999999999999", 99999},
  };
  for (auto [key, number] : cases) EXPECT_EQ(machineKeyNumber(key), number) << key;
}

TEST(HprReader, FaultyDocumentsAreReportedWithTheReason) {
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
    // -1 is the value for a fault that names no stem; an empty reason string matches any reason,
    // since find("") returns 0.
    std::optional<std::int64_t> stem;  // the stem the result names; not checked when unset
  } cases[] = {
      {"not XML", "this is not xml", "", -1},
      {"truncated", doc(stem(1) + stem(2)).substr(0, 600), "", std::nullopt},
      {"another root", "<?xml version=\"1.0\"?><Forestand/>", "not a HarvestedProduction document", -1},
      {"undefined species group",
       doc("<Stem><StemKey>1</StemKey><SpeciesGroupKey>9</SpeciesGroupKey><SingleTreeProcessedStem/></Stem>"),
       "species group key 9", 1},
      {"stem without species group",
       doc("<Stem><StemKey>1</StemKey><ObjectKey>7</ObjectKey><SingleTreeProcessedStem/></Stem>"),
       "stem 1 has no species group key", 1},
      // the stem counts from 1 in the document, whatever its StemKey
      {"second stem without species group",
       doc(stem(5) + "<Stem><StemKey>6</StemKey><SingleTreeProcessedStem/></Stem>"),
       "stem 6 has no species group key", 2},
      {"bad number", doc(stem(1, "<DBH>twenty</DBH>")), "'twenty' is not an integer", 1},
      {"bad number after the stems",
       doc(stem(1) + "<OperatorDefinition><OperatorKey>x</OperatorKey></OperatorDefinition>"),
       "'x' is not an integer", -1},
  };
  for (const auto& c : cases) {
    THprData d;
    // Every case must end as Malformed with a non-empty reason that contains the expected text,
    // and, where a stem is set, that names it.
    const FileResult read = readHprText(d, c.text);
    EXPECT_EQ(read.status, FileStatus::Malformed) << c.name;
    EXPECT_FALSE(read.reason.empty()) << c.name;
    EXPECT_NE(read.reason.find(c.reason), std::string::npos) << c.name << ": " << read.reason;
    if (c.stem) {
      EXPECT_EQ(read.stem, *c.stem) << c.name << ": " << read.reason;
    }
  }
}

TEST(HprReader, AFileThatCannotBeOpenedIsUnreadable) {
  const std::filesystem::path missing = std::filesystem::path(::testing::TempDir()) / "no-such-production.hpr";
  THprData d;
  FileIdentity identity;
  // The reader is given a missing path, default options and an identity object, so the result and
  // the untouched identity can both be checked.
  const FileResult read = readHprFile(d, missing, {}, &identity);
  EXPECT_EQ(read.status, FileStatus::Unreadable);
  // The reason joins the path with the system's error text, and the result names no stem (-1).
  EXPECT_EQ(read.reason, "cannot open " + missing.string() + ": No such file or directory");
  EXPECT_EQ(read.stem, -1);
  // Nothing may be filled in when the file cannot be opened: the identity equals a default one and
  // no stems are added.
  EXPECT_TRUE(identity == FileIdentity{});
  EXPECT_TRUE(d.stem.empty());
}

// A fault inside a stem leaves the stems read before it, and nothing of the
// broken one: no stem half read, no key of it in the index.
TEST(HprReader, AFaultInsideAStemKeepsNoPartOfIt) {
  const std::string two = stem(1) + stem(2);
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"bad number", doc(two + stem(3, "<DBH>200</DBH>" + logXml(0.1) + "<Log><ProductKey>x</ProductKey></Log>"))},
      {"undefined species group",
       doc(two + "<Stem><StemKey>3</StemKey><SpeciesGroupKey>9</SpeciesGroupKey><SingleTreeProcessedStem/></Stem>")},
      {"no species group", doc(two + "<Stem><StemKey>3</StemKey><SingleTreeProcessedStem/></Stem>")},
      {"ends inside the stem", [&] {
         // Cuts the text at the LogLength of stem 3, so the document ends in the middle of that
         // stem's log.
         std::string t = doc(two + stem(3, "<DBH>200</DBH>" + logXml(0.2)));
         return t.substr(0, t.find("<LogLength>", t.find("<StemKey>3<")));
       }()},
  };
  for (const auto& c : cases) {
    THprData d;
    const FileResult read = readHprText(d, c.text);
    EXPECT_EQ(read.status, FileStatus::Malformed) << c.name;
    // Every case must name stem 3 as the one that failed.
    EXPECT_EQ(read.stem, 3) << c.name << ": " << read.reason;
    ASSERT_EQ(d.stem.size(), 2u) << c.name;
    EXPECT_EQ(d.stem[0].stemKey, 1) << c.name;
    EXPECT_EQ(d.stem[1].stemKey, 2) << c.name;
    // The key index must hold only the two completed stems, or a later document could find stem 3
    // as a duplicate.
    EXPECT_EQ(d.stemKeyIndexDict.size(), 2u) << c.name;
    // the next document goes on after them
    ASSERT_TRUE(readOk(readHprText(d, doc(stem(4)))));
    ASSERT_EQ(d.stem.size(), 3u) << c.name;
    EXPECT_EQ(d.stem[2].stemKey, 4) << c.name;
    EXPECT_EQ(d.stemKeyIndexDict.at(4), 2) << c.name;
  }
}

TEST(HprReader, EntitiesAreNeitherLoadedNorExpanded) {
  std::string text = doc(stem(1));
  // A DOCTYPE declaring an external entity is inserted before the root, and the entity then
  // replaces the contract number 4711.
  text.insert(text.find("<HarvestedProduction"),
              "<!DOCTYPE HarvestedProduction [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>");
  text.replace(text.find("4711"), 4, "&secret;");
  THprData d;
  // read or refused, the entity's target never comes in
  static_cast<void>(readHprText(d, text));
  // The check looks for text from the referenced file; an unexpanded entity leaves none of it in
  // the contract number.
  for (const auto& o : d.objDef) EXPECT_EQ(o.objContractNo.find("root"), std::string::npos);
}

TEST(HprReader, IsoDateTimes) {
  double a = 0, b = 0;
  ASSERT_TRUE(parseIsoDateTime("2024-05-02T10:00:00+02:00", a));
  ASSERT_TRUE(parseIsoDateTime("2024-05-02T08:00:00Z", b));
  // The same instant written with +02:00 and with Z must give the same value, so offsets are
  // applied.
  EXPECT_EQ(a, b);
  ASSERT_TRUE(parseIsoDateTime("2017-03-09T15:15:51.265625+01:00", a));
  ASSERT_TRUE(parseIsoDateTime("2017-03-09T14:15:51.265625Z", b));
  // Fractional seconds are kept; DOUBLE_EQ allows for rounding in the parsed fractions.
  EXPECT_DOUBLE_EQ(a, b);
  ASSERT_TRUE(parseIsoDateTime("1970-01-02", a));
  // A date alone is accepted as midnight UTC and counted in seconds from 1970, so the next day
  // gives 86400.
  EXPECT_EQ(a, 86400);
  // Rejected: empty text, month 13, a time without seconds, letters, and an offset without a
  // colon.
  for (const char* bad : {"", "2024-13-01", "2024-05-02T10:00", "x", "2024-05-02T10:00:00+0200"})
    EXPECT_FALSE(parseIsoDateTime(bad, a)) << bad;
}

// ---- the writer ----

void expectSameStems(const THprData& a, const THprData& b, int keyShift) {
  // Compares two readings of the same stems field by field; keyShift is the offset that reading
  // adds to species group keys.
  ASSERT_EQ(a.stem.size(), b.stem.size());
  for (std::size_t i = 0; i < a.stem.size(); ++i) {
    const TStem& x = a.stem[i];
    const TStem& y = b.stem[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(x.stemKey, y.stemKey);
    EXPECT_EQ(x.stemNo, y.stemNo);
    EXPECT_EQ(x.objKey, y.objKey);
    EXPECT_EQ(x.spGrKey + keyShift, y.spGrKey);
    // Group keys differ between the two readings, so groups are compared through their user IDs
    // found via trsl.
    EXPECT_EQ(a.spGrDef[x.trsl].spGrUserID, b.spGrDef[y.trsl].spGrUserID);
    EXPECT_EQ(x.harvDate, y.harvDate);
    EXPECT_EQ(x.dbh, y.dbh);
    EXPECT_EQ(x.refDiam, y.refDiam);
    EXPECT_EQ(x.refDiam_pos, y.refDiam_pos);
    EXPECT_EQ(x.mth, y.mth);
    EXPECT_EQ(x.NoMTHStems, y.NoMTHStems);
    EXPECT_EQ(x.Lat, y.Lat);
    EXPECT_EQ(x.Long, y.Long);
    EXPECT_EQ(x.Alt, y.Alt);
    // The boom fields are compared only when the first reading has a boom extension, because a
    // stem without one has no boom element to write.
    if (x.BoomExt > 0) {
      EXPECT_EQ(x.BoomAngle, y.BoomAngle);
      EXPECT_EQ(x.BoomExt, y.BoomExt);
      EXPECT_EQ(x.MachineBearing, y.MachineBearing);
    }
    EXPECT_EQ(x.stemGrade, y.stemGrade);
    ASSERT_EQ(x.log.size(), y.log.size());
    for (std::size_t k = 0; k < x.log.size(); ++k) {
      // The tolerance is half of the writer's fourth decimal; 0.12345, for example, is written as
      // 0.1235.
      EXPECT_NEAR(x.log[k].m3sob, y.log[k].m3sob, 0.00005);
      EXPECT_NEAR(x.log[k].m3sub, y.log[k].m3sub, 0.00005);
      EXPECT_EQ(x.log[k].prodKey, y.log[k].prodKey);
      EXPECT_EQ(x.log[k].diamTopOb, y.log[k].diamTopOb);
      EXPECT_EQ(x.log[k].diamTopUb, y.log[k].diamTopUb);
      EXPECT_EQ(x.log[k].diamMidOb, y.log[k].diamMidOb);
      EXPECT_EQ(x.log[k].diamButtUb, y.log[k].diamButtUb);
      EXPECT_EQ(x.log[k].logLength, y.log[k].logLength);
      EXPECT_EQ(x.log[k].manCutReason, y.log[k].manCutReason);
    }
  }
}

TEST(HprWriter, RealFilesReadBackToTheSameStems) {
  for (const char* name : realFiles) {
    SCOPED_TRACE(name);
    THprData a;
    ASSERT_TRUE(readOk(readHprFile(a, realHpr(name))));
    // writeStemRange takes a 1-based inclusive range, so 1 to size writes every stem.
    std::string text = writeStemRange(a, 1, a.stem.size());
    THprData b;
    ASSERT_TRUE(readOk(readHprText(b, text)));
    EXPECT_EQ(b.machineKey, a.machineKey);
    ASSERT_FALSE(b.objDef.empty());
    EXPECT_EQ(b.objDef[0].objName, a.objDef[0].objName);
    EXPECT_EQ(b.objDef[0].objContractNo, a.objDef[0].objContractNo);
    EXPECT_EQ(b.objDef[0].objKey, a.objDef[0].objKey);
    EXPECT_EQ(b.objDef[0].startDate, a.objDef[0].startDate);
    EXPECT_EQ(b.creationDate, a.creationDate);
    // keys written already carry the machine key number; reading adds it once more
    expectSameStems(a, b, machineKeyNumber(a.machineKey));
  }
}

// Builds in-memory data with one species group holding keys 1 and 2, one product without keys, one
// product with key 5, and one object, plus the given number of stems.
THprData syntheticData(int stems) {
  THprData d;
  d.machineKey = "NOKEY";
  d.creationDate = "2024-05-01T10:00:00+02:00";
  typedefsReadHpr::TSpGrDef sg;
  sg.spGrUserID = "FI1_Pine";
  sg.spGrName = "Mänty";
  // Both keys map to definition slot 0, matching spGrIndexDict below; stems alternate between key
  // 1 and key 2.
  sg.spGrKeyArr = {1, 2};
  d.spGrDef.push_back(sg);
  d.spGrIndexDict = {{1, 0}, {2, 0}};
  typedefsReadHpr::TProdDef unused;
  unused.prodName = "never";
  d.prodDef.push_back(unused);  // no key: not written
  typedefsReadHpr::TProdDef logs;
  logs.prodName = "Tukki";
  logs.prodKeyArr = {5};
  d.prodDef.push_back(logs);
  typedefsReadHpr::TObjDef obj;
  obj.objKey = 3;
  // The angle brackets in the object name make the writer escape it.
  obj.objName = "Object <3>";
  d.objDef.push_back(obj);
  for (int i = 0; i < stems; ++i) {
    TStem s;
    s.stemKey = 1000 + i;
    s.stemNo = i + 1;
    s.spGrKey = 1 + (i % 2);
    s.objKey = 3;
    // DBH runs from 100 to 399 and then repeats, so it stays positive for any number of stems.
    s.dbh = 100 + i % 300;
    typedefsReadHpr::TLog l;
    l.prodKey = 5;
    l.m3sob = 0.12345;
    l.m3sub = 0.1;
    l.diamTopOb = 80;
    l.diamTopUb = 70;
    l.logLength = 400;
    s.log.push_back(l);
    d.stem.push_back(s);
  }
  return d;
}

TEST(HprWriter, DefinitionsAndStemRange) {
  THprData d = syntheticData(10000);
  // Index 4000 is the first stem of the range 4001 to 8000, and the only one given a boom
  // position.
  d.stem[4000].BoomExt = 700;
  d.stem[4000].BoomAngle = 45;
  // The date passed with the range is expected in the header's ModificationDate.
  std::string text = writeStemRange(d, 4001, 8000, {"2024-06-01T12:00:00+02:00", 752});
  pugi::xml_document x;
  ASSERT_TRUE(x.load_string(text.c_str()));
  auto machine = x.document_element().child("Machine");
  std::size_t stems = 0, groups = 0, products = 0, booms = 0, midDiameters = 0;
  std::int64_t firstKey = -1;
  for (auto c : machine.children()) {
    std::string n = c.name();
    if (n == "Stem") {
      if (firstKey < 0) firstKey = c.child("StemKey").text().as_llong();
      ++stems;
      if (c.child("BoomPositioning")) ++booms;
      if (c.child("StemCoordinates")) ADD_FAILURE() << "a stem without position got one";
      // Counts diameters whose category does not include "Top"; the logs set only top diameters,
      // so none are expected.
      for (auto ld : c.child("SingleTreeProcessedStem").child("Log").child("LogMeasurement").children("LogDiameter"))
        midDiameters += std::string(ld.attribute("logDiameterCategory").value()).find("Top") == std::string::npos;
    }
    if (n == "SpeciesGroupDefinition") {
      ++groups;
      EXPECT_STREQ(c.child("SpeciesGroupUserID").text().get(), "FI1_Pine");
    }
    if (n == "ProductDefinition") ++products;
  }
  EXPECT_EQ(stems, 4000u);
  // The range starts at the 4001st stem, which is index 4000 and holds key 1000 + 4000.
  EXPECT_EQ(firstKey, 1000 + 4000);
  // A SpeciesGroupDefinition is written for each key, so one group with keys 1 and 2 gives two
  // elements.
  EXPECT_EQ(groups, 2u);   // one per key
  EXPECT_EQ(products, 1u); // the product without keys is left out
  EXPECT_EQ(booms, 1u);
  EXPECT_EQ(midDiameters, 0u);
  EXPECT_STREQ(x.document_element().attribute("version").value(), "2.1");
  EXPECT_STREQ(x.document_element().child("HarvestedProductionHeader").child("ModificationDate").text().get(),
               "2024-06-01T12:00:00+02:00");
  // 0.12345 is written with four decimals as 0.1235, together with the Machine measurement
  // category.
  EXPECT_NE(text.find("<LogVolume logVolumeCategory=\"m3sob\" logMeasurementCategory=\"Machine\">0.1235</LogVolume>"),
            std::string::npos);

  THprData back;
  ASSERT_TRUE(readOk(readHprText(back, text)));
  ASSERT_EQ(back.stem.size(), 4000u);
  EXPECT_EQ(back.objDef.at(0).objName, "Object <3>");
  // On reading back, the two written definitions merge again by their shared user ID.
  EXPECT_EQ(back.spGrDef.size(), 1u);
  EXPECT_EQ(back.stem[0].BoomExt, 700);
  // No coordinates were set, so no StemCoordinates element is written and the read-back latitude
  // stays zero.
  EXPECT_EQ(back.stem[1].Lat, 0);
}

// Texts a classic file can carry into the records that no XML 1.0 document
// may hold (control characters, U+FFFE, U+FFFF) are left out of the written
// document, which reads back; escaped and other characters stay. A converted
// pri file whose texts held U+FFFF once gave a document that did not read.
TEST(HprWriter, CharactersXmlCannotHoldAreLeftOut) {
  struct Case {
    const char* what;
    std::string name, read;
  };
  // Each case gives the name to write and the text expected after reading back; what each case
  // covers is given in its first string.
  const std::vector<Case> cases = {
      {"U+FFFF", "Gr\xEF\xBF\xBF" "an", "Gran"},
      {"U+FFFE", "\xEF\xBF\xBE" "Tall", "Tall"},
      {"control characters", "a\x01\x1F" "b", "ab"},
      {"U+FFFD and U+FEFF stay", "x\xEF\xBF\xBD\xEF\xBB\xBF" "y", "x\xEF\xBF\xBD\xEF\xBB\xBF" "y"},
      {"escaped characters", "<&\">", "<&\">"},
      {"U+FFFF at the end", "B\xC3\xB8g\xEF\xBF\xBF", "B\xC3\xB8g"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    THprData d = syntheticData(2);
    // The same text is put in both an object name and a species group name, so both kinds of
    // record are checked.
    d.objDef.at(0).objName = c.name;
    d.spGrDef.at(0).spGrName = c.name;
    const std::string text = writeStemRange(d, 1, 2);
    THprData back;
    // A document that does not read is reported with its reason, and the loop moves on to the next
    // case.
    if (const FileResult read = readHprText(back, text); !read) {
      ADD_FAILURE() << read.reason;
      continue;
    }
    EXPECT_EQ(back.objDef.at(0).objName, c.read);
    EXPECT_EQ(back.spGrDef.at(0).spGrName, c.read);
  }
}

}  // namespace
}  // namespace quorvik

namespace quorvik {
namespace {

// A chunk opened by the workspace gives the stems the original file gives.
TEST(HprWriter, WorkspaceOpensAChunkLikeTheOriginal) {
  for (const char* name : realFiles) {
    SCOPED_TRACE(name);
    // testing::TempDir here is a directory object whose write and copy return paths inside it.
    testing::TempDir dir;
    THprData a;
    ASSERT_TRUE(readOk(readHprFile(a, realHpr(name))));
    // The whole file is written as one chunk, so both workspaces should see the same stems.
    auto chunk = dir.write("chunk.hpr", writeStemRange(a, 1, a.stem.size()));
    testing::WorkspaceFixture fx1, fx2;
    auto w1 = fx1.workspace();
    // The workspace gets a copy of the original file in the temporary directory, not the data path
    // itself.
    w1->OpenFiles({dir.copy(realHpr(name))});
    auto w2 = fx2.workspace();
    w2->OpenFiles({chunk});
    ASSERT_EQ(w1->stems.size(), w2->stems.size());
    for (std::size_t i = 0; i < w1->stems.size(); ++i) {
      const auto& x = w1->stems[i];
      const auto& y = w2->stems[i];
      EXPECT_EQ(x.stemKey, y.stemKey);
      // Besides keys and diameters, the fields the workspace derives (species slot, projected
      // coordinates, volumes) must agree between the two sources.
      EXPECT_EQ(x.trslFS, y.trslFS);
      EXPECT_EQ(x.dbh, y.dbh);
      EXPECT_EQ(x.mth, y.mth);
      EXPECT_EQ(x.stemCoord.RT90X, y.stemCoord.RT90X);
      EXPECT_EQ(x.stemCoord.RT90Y, y.stemCoord.RT90Y);
      // The volumes are compared with a tolerance of 0.0005, wider than the writer's four-decimal
      // rounding of each log.
      EXPECT_NEAR(x.m3sub, y.m3sub, 0.0005);
      EXPECT_NEAR(x.m3sk, y.m3sk, 0.0005);
      EXPECT_EQ(x.log.size(), y.log.size());
    }
    // The caption derived from each file must be the same whether the workspace opened the
    // original or the chunk.
    EXPECT_EQ(w1->texts.Caption, w2->texts.Caption);
  }
}

}  // namespace
}  // namespace quorvik
