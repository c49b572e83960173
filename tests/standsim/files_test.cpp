// The production files: well-formed, shaped like the real machines' files,
// carrying on every stem what the options asked for, and agreeing with the
// truth.
#include <cmath>
#include <set>

#include "simtest.h"

namespace standsim::test {
namespace {

// Returns the Machine element under the root; a missing element gives pugixml's empty node, so
// later lookups on it read as empty values.
pugi::xml_node machineOf(const pugi::xml_document& doc) { return doc.child("HarvestedProduction").child("Machine"); }

// The default run must give two names, the production file first, and 300 stems in it.
TEST(StandsimFiles, DocumentHasTheHeaderAndDefinitionsBeforeTheStems) {
  TempDir dir("run");
  Written w;
  writeAndRead(smallRun(21), dir, &w);
  ASSERT_EQ(w.names.size(), 2u);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(w.text[w.names[0]].c_str()));
  auto root = doc.child("HarvestedProduction");
  EXPECT_STREQ(root.attribute("xmlns").value(), "urn:quillane:stanford2010");
  EXPECT_STREQ(root.attribute("version").value(), "3.3");
  auto header = root.child("HarvestedProductionHeader");
  EXPECT_FALSE(std::string(header.child_value("CreationDate")).empty());
  EXPECT_FALSE(std::string(header.child_value("ApplicationVersionCreated")).empty());
  auto machine = machineOf(doc);
  // Each of these definition elements must appear at least once under Machine.
  for (const char* name : {"MachineKey", "MachineBaseManufacturer", "OperatorDefinition", "ObjectDefinition",
                           "SpeciesGroupDefinition", "ProductDefinition"})
    EXPECT_TRUE(machine.child(name)) << name;
  auto object = machine.child("ObjectDefinition");
  for (const char* name : {"ObjectKey", "ObjectUserID", "ObjectName", "ContractNumber", "StartDate"})
    EXPECT_FALSE(std::string(object.child_value(name)).empty()) << name;
  std::set<std::string> infos;
  std::set<int> speciesKeys, productKeys;
  // Every species group needs all six fields filled; its info and key are collected to check the
  // products and stems against.
  for (auto sg : machine.children("SpeciesGroupDefinition")) {
    for (const char* name : {"SpeciesGroupKey", "SpeciesGroupUserID", "SpeciesGroupName", "SpeciesGroupInfo",
                             "SpeciesGroupVersion", "DBHHeight"})
      EXPECT_FALSE(std::string(sg.child_value(name)).empty()) << name;
    infos.insert(sg.child_value("SpeciesGroupInfo"));
    speciesKeys.insert(sg.child("SpeciesGroupKey").text().as_int());
  }
  // The infos compared as a set must be exactly these five; repeated infos collapse, so the group
  // count itself is not fixed here.
  EXPECT_EQ(infos, (std::set<std::string>{"1", "2", "4", "M", "3"}));
  for (auto p : machine.children("ProductDefinition")) {
    productKeys.insert(p.child("ProductKey").text().as_int());
    // Each product's classified definition must refer to a species group defined in the file.
    EXPECT_TRUE(speciesKeys.count(p.child("ClassifiedProductDefinition").child("SpeciesGroupKey").text().as_int()));
  }
  // definitions first, then only stems; every key a stem uses is defined
  bool seenStem = false;
  int stems = 0;
  // Walks all Machine children in document order: once a Stem has been met, any other element
  // fails.
  for (auto c : machine.children()) {
    std::string name = c.name();
    if (name == "Stem") {
      seenStem = true;
      ++stems;
      EXPECT_TRUE(speciesKeys.count(c.child("SpeciesGroupKey").text().as_int()));
      // Only single-tree logs are checked against the products; for other stems the child is empty
      // and the loop does nothing.
      for (auto log : c.child("SingleTreeProcessedStem").children("Log"))
        EXPECT_TRUE(productKeys.count(log.child("ProductKey").text().as_int()));
    } else {
      EXPECT_FALSE(seenStem) << name << " after the stems";
    }
  }
  EXPECT_EQ(stems, 300);
}

// Seed 22; truthStems gives the truth record of each stem by key.
TEST(StandsimFiles, LogsAddUpToTheTruthAndAreBuckedAsTheMachineDoes) {
  TempDir dir("run");
  Written w;
  writeAndRead(smallRun(22), dir, &w);
  auto truth = truthStems(w.truth);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(w.text[w.names[0]].c_str()));
  long long previous = 0;
  std::string previousDate;
  for (auto stem : machineOf(doc).children("Stem")) {
    // at throws for a key absent from the truth, which fails the test.
    auto t = truth.at(stem.child("StemKey").text().as_llong());
    pugi::xml_node processed = stem.child("SingleTreeProcessedStem");
    // Multi-tree stems hold their logs under MultiTreeProcessedStem instead.
    if (!processed) processed = stem.child("MultiTreeProcessedStem");
    ASSERT_TRUE(processed);
    // StemNumber must rise strictly from stem to stem; HarvestDate must never fall, compared as
    // text.
    EXPECT_GT(stem.child("StemNumber").text().as_llong(), previous);
    previous = stem.child("StemNumber").text().as_llong();
    std::string date = stem.child_value("HarvestDate");
    EXPECT_GE(date, previousDate) << "harvest times go back";
    previousDate = date;
    double m3sub = 0;
    // lastTop starts above any real top diameter so the first log always passes the descending
    // check.
    int height = 0, lastTop = 100000, logs = 0;
    for (auto log : processed.children("Log")) {
      ++logs;
      for (auto v : log.children("LogVolume"))
        if (std::string(v.attribute("logVolumeCategory").value()) == "m3sub") m3sub += v.text().as_double();
      auto m = log.child("LogMeasurement");
      int len = m.child("LogLength").text().as_int();
      int top = 0, butt = 0;
      for (auto d : m.children("LogDiameter")) {
        std::string cat = d.attribute("logDiameterCategory").value();
        // A diameter category that is absent leaves 0.
        if (cat == "Top ob") top = d.text().as_int();
        if (cat == "Butt ob") butt = d.text().as_int();
      }
      std::string product = std::to_string(log.child("ProductKey").text().as_int());
      // Logs cut automatically must be between 300 and 550 long; other cutting reasons are not
      // bounded.
      if (std::string(log.child("CuttingCategory").child_value("CuttingReason")) == "Automatic") {
        EXPECT_GE(len, 300);
        EXPECT_LE(len, 550);
      }
      // Within a log the top is no thicker than the butt, and each log's top is no thicker than
      // the previous one, so diameters never grow up the stem.
      EXPECT_LE(top, butt);
      EXPECT_LE(top, lastTop);
      lastTop = top;
      height += len;
    }
    EXPECT_GE(logs, 1);
    EXPECT_NEAR(m3sub, (*t)["m3sub"].GetDouble(), 1e-6);
    // Lengths summed and divided by 100 compare with height_m, so the logs together must be
    // shorter than the tree.
    EXPECT_LT(height / 100.0, (*t)["height_m"].GetDouble());
  }
}

// What each machine style writes on every stem.
struct StyleCase {
  // Machine style given to SimOptions.
  const char* machine;
  // "boom" or "extension" selects CraneData; anything else keeps the style's default.
  const char* craneData;  // "" for the machine's own
  // "yes" turns the crane tip on, any other non-empty text off.
  const char* craneTip;   // "" for the machine's own
  // Expected version attribute on the root element.
  const char* version;
  // Expected per stem: a Felling boom position, a Last log cut boom position, the six crane fields
  // first in Extension, crane-tip coordinates; bom is for the file starting with a UTF-8 byte
  // order mark.
  bool boom, lastCut, extensionCrane, tip, bom;
};

// Printed as what it asks for in the test listing, not as the record's bytes.
void PrintTo(const StyleCase& c, std::ostream* os) {
  *os << c.machine << (*c.craneData ? " crane data " : "") << c.craneData << (*c.craneTip ? " crane tip " : "") << c.craneTip;
}

class StandsimStyle : public ::testing::TestWithParam<StyleCase> {};

// 120 stems with seed 23 for each style.
TEST_P(StandsimStyle, EveryStemCarriesTheCraneDataAsked) {
  const StyleCase& c = GetParam();
  TempDir dir(c.machine);
  SimOptions o = smallRun(23, 120);
  o.machine = c.machine;
  if (std::string(c.craneData) == "boom") o.craneData = CraneData::Boom;
  if (std::string(c.craneData) == "extension") o.craneData = CraneData::Extension;
  // The tip option is touched only when the case names one, so an empty field leaves the style's
  // own choice.
  if (*c.craneTip) o.craneTip = std::string(c.craneTip) == "yes";
  Written w;
  writeAndRead(o, dir, &w);
  const std::string& text = w.text[w.names[0]];
  // rfind with position 0 is a starts-with test for the three byte order mark bytes.
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0) == 0, c.bom);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(text.c_str()));
  EXPECT_STREQ(doc.child("HarvestedProduction").attribute("version").value(), c.version);
  int stems = 0;
  for (auto stem : machineOf(doc).children("Stem")) {
    ++stems;
    auto felling = stem.find_child_by_attribute("BoomPositioning", "boomPositioningCategory", "Felling");
    auto last = stem.find_child_by_attribute("BoomPositioning", "boomPositioningCategory", "Last log cut");
    EXPECT_EQ(static_cast<bool>(felling), c.boom);
    EXPECT_EQ(static_cast<bool>(last), c.lastCut);
    if (felling) {
      std::vector<std::string> names;
      for (auto ch : felling.children()) names.push_back(ch.name());
      // The Felling element must hold exactly these three children, in this order.
      EXPECT_EQ(names, (std::vector<std::string>{"BoomAngle", "BoomExtension", "MachineBearing"}));
      if (last) {
        // When both are present, Last log cut must be the very next sibling of Felling.
        EXPECT_EQ(felling.next_sibling(), last) << "the last cut follows the felling";
      }
    }
    auto ext = stem.child("Extension");
    ASSERT_TRUE(ext);
    if (c.extensionCrane) {
      std::vector<std::string> names;
      for (auto ch : ext.children()) names.push_back(ch.name());
      ASSERT_GE(names.size(), 6u);
      // Only the first six children are fixed; more may follow.
      EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
                (std::vector<std::string>{"SessionId", "MachineBearing", "CraneAngle", "MeanCraneLength", "GpsPrecision",
                                          "NumberOfSatellites"}));
    } else {
      // Without the crane fields, Extension must still exist and carry FellCutStartTime but no
      // CraneAngle.
      EXPECT_FALSE(ext.child("CraneAngle"));
    }
    EXPECT_TRUE(ext.child("FellCutStartTime"));
    auto tip = stem.find_child_by_attribute("StemCoordinates", "receiverPosition", "Crane tip position when felling the tree");
    EXPECT_EQ(static_cast<bool>(tip), c.tip);
    auto base = stem.find_child_by_attribute("StemCoordinates", "receiverPosition", "Base machine position");
    ASSERT_TRUE(base);
    // child returns the first StemCoordinates, so the base machine position must come before any
    // crane-tip one.
    EXPECT_EQ(base, stem.child("StemCoordinates")) << "the base position comes first";
  }
  EXPECT_EQ(stems, 120);
}

// E.g. johndeere asked for extension data loses both boom positions and gains the crane fields,
// keeping its byte order mark and version 3.6; rottne asked for no tip writes none.
INSTANTIATE_TEST_SUITE_P(
    Machines, StandsimStyle,
    ::testing::Values(StyleCase{"komatsu", "", "", "3.3", true, false, false, true, false},
                      StyleCase{"komatsu-ext", "", "", "2.1", false, false, true, true, false},
                      StyleCase{"johndeere", "", "", "3.6", true, true, false, false, true},
                      StyleCase{"rottne", "", "no", "3.3", true, true, false, false, false},
                      StyleCase{"ecolog", "extension", "yes", "3.2", false, false, true, true, false},
                      StyleCase{"johndeere", "extension", "", "3.6", false, false, true, false, true}));

// Everything from index 13 on must be the asked version, after a text starting with Forester.
TEST(StandsimFiles, ForesterVersionBeginsAtTheFourteenthCharacter) {
  TempDir dir("run");
  SimOptions o = smallRun(24, 50);
  o.machine = "rottne";
  o.foresterVersion = "1.4.2";
  Written w;
  writeAndRead(o, dir, &w);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(w.text[w.names[0]].c_str()));
  std::string app = doc.child("HarvestedProduction").child("HarvestedProductionHeader").child_value("ApplicationVersionCreated");
  EXPECT_EQ(app.rfind("Forester", 0), 0u);
  EXPECT_EQ(app.substr(13), "1.4.2");
  // The rottne style names its manufacturer in the machine definition.
  EXPECT_STREQ(machineOf(doc).child_value("MachineBaseManufacturer"), "Rottne Industri AB");
}

// Splitting: by count into the asked number of files, by working day into
// files whose stems share a day, several objects apart or aggregated.
struct SplitCase {
  // Stems to simulate.
  std::int64_t stems;
  // Files asked for.
  int files;
  SplitMode split;
  // Number of objects to simulate; the truth must list this many.
  int objects;
  // Whether several objects may share a file.
  bool aggregate;
  std::size_t expectFiles;  // 0: at least two
};

// Printed as what it asks for in the test listing, not as the record's bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.stems << " stems " << c.files << (c.split == SplitMode::Day ? " files by day " : " files by count ") << c.objects << " objects" << (c.aggregate ? " aggregated" : "");
}

class StandsimSplit : public ::testing::TestWithParam<SplitCase> {};

// Seed 25; checks each file's own rules and that across all files every stem appears exactly once.
TEST_P(StandsimSplit, StemsAreSplitAcrossFilesWithoutLossOrRepeat) {
  const SplitCase& c = GetParam();
  TempDir dir("split");
  SimOptions o = smallRun(25, c.stems);
  o.files = c.files;
  o.split = c.split;
  o.objects = c.objects;
  o.aggregate = c.aggregate;
  Written w;
  writeAndRead(o, dir, &w);
  // All names but the last are production files.
  const std::size_t hprFiles = w.names.size() - 1;
  if (c.expectFiles)
    EXPECT_EQ(hprFiles, c.expectFiles);
  else
    EXPECT_GE(hprFiles, 2u);
  std::set<long long> keys;
  for (std::size_t i = 0; i < hprFiles; ++i) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(w.text[w.names[i]].c_str())) << w.names[i];
    std::set<std::string> days;
    std::set<int> objectsDefined, objectsUsed;
    for (auto od : machineOf(doc).children("ObjectDefinition")) objectsDefined.insert(od.child("ObjectKey").text().as_int());
    for (auto stem : machineOf(doc).children("Stem")) {
      // Keys must be unique across files; with the total checked after the loop, no stem is lost
      // or written twice.
      EXPECT_TRUE(keys.insert(stem.child("StemKey").text().as_llong()).second) << "stem written twice";
      // The first ten characters of HarvestDate are taken as the working day.
      days.insert(std::string(stem.child_value("HarvestDate")).substr(0, 10));
      objectsUsed.insert(stem.child("ObjectKey").text().as_int());
    }
    // Each file defines exactly the objects its stems use, no more and no fewer.
    EXPECT_EQ(objectsDefined, objectsUsed) << w.names[i];
    if (c.split == SplitMode::Day) {
      EXPECT_EQ(days.size(), 1u) << w.names[i];
    }
    // Without aggregation each file holds one object only.
    if (!c.aggregate) {
      EXPECT_EQ(objectsUsed.size(), 1u) << w.names[i];
    }
  }
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(c.stems));
  EXPECT_EQ(w.truth["objects"].Size(), static_cast<rapidjson::SizeType>(c.objects));
}

// 400 stems in three files by count give three; 1200 stems by day need at least two days; two
// objects apart in two files each give four; two objects aggregated into one file give one.
INSTANTIATE_TEST_SUITE_P(Layouts, StandsimSplit,
                         ::testing::Values(SplitCase{400, 3, SplitMode::Count, 1, false, 3},
                                           SplitCase{1200, 1, SplitMode::Day, 1, false, 0},  // more than a day's work
                                           SplitCase{400, 2, SplitMode::Count, 2, false, 4},
                                           SplitCase{400, 1, SplitMode::Count, 2, true, 1}));

}  // namespace
}  // namespace standsim::test
