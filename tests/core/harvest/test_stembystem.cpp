// A production file is held as its bytes and parsed one stem at a time when
// the scan of its stems is sure of them, and as a whole tree otherwise. Both
// ways must give a reader the same document: the same stems, values and
// values beyond any measurement, and the same failure for a file that does
// not parse. The reference here is the parser reading the whole file.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "common/numtext.h"
#include "common/xmlnames.h"
#include "harvest/hprdocument.h"
#include "harvest/stemprep.h"
#include "platform/stemcorrection.h"
#include "core/workspace_fixture.h"

using namespace quorvik;
using quorvik::testing::TempDir;

namespace {

std::string printed(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return out.str();
}

// What a reader sees of a document, by the whole-tree parse or by the loading.
struct Seen {
  bool ok = false;
  std::string error;
  std::string header;
  std::vector<std::string> machineParts;  // the first Machine's children but its stems
  std::vector<std::string> stems;
  std::vector<std::string> impossible;  // "index name text"
  bool operator==(const Seen&) const = default;
};

void noteImpossible(Seen& seen, std::size_t i, const std::string& name, const std::string& text) {
  seen.impossible.push_back(std::to_string(i) + " " + name + " " + text);
}

Seen byWholeTree(const std::filesystem::path& file) {
  Seen seen;
  pugi::xml_document doc;
  const pugi::xml_parse_result res = doc.load_file(file.c_str(), pugi::parse_default | pugi::parse_eol, pugi::encoding_auto);
  seen.ok = static_cast<bool>(res);
  if (!seen.ok) {
    seen.error = std::string(res.description()) + " at byte " + std::to_string(res.offset) + " in " + file.string();
    return seen;
  }
  const pugi::xml_node root = doc.document_element();
  seen.header = printed(child(root, "HarvestedProductionHeader"));
  for (pugi::xml_node n = child(root, "Machine").first_child(); n; n = n.next_sibling()) {
    if (isElement(n, "Stem")) {
      if (const pugi::xml_node bad = stemprep::firstImpossibleValue(n))
        noteImpossible(seen, seen.stems.size(), std::string(localName(bad)), std::string(trim(bad.child_value())));
      seen.stems.push_back(printed(n));
    } else {
      seen.machineParts.push_back(printed(n));
    }
  }
  return seen;
}

Seen byLoading(const std::filesystem::path& file, bool& stemByStem, bool readAhead = false) {
  Seen seen;
  HprDocument doc;
  const FileResult loaded = loadHprDocument(file, doc);
  seen.ok = loaded.success();
  seen.error = loaded.reason;
  doc.readStemsAhead(readAhead);
  stemByStem = doc.readStemByStem();
  if (!seen.ok) return seen;
  seen.header = printed(doc.header);
  for (pugi::xml_node n = doc.machine.first_child(); n; n = n.next_sibling())
    if (!isElement(n, "Stem")) seen.machineParts.push_back(printed(n));
  for (std::size_t i = 0; i < doc.stemCount(); ++i) {
    if (const auto bad = doc.impossibleValue(i)) noteImpossible(seen, i, bad->name, bad->text);
    seen.stems.push_back(printed(doc.stem(i)));
  }
  return seen;
}

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
const std::string kHead =
    "<HarvestedProduction version=\"3.0\">\n<HarvestedProductionHeader><CreationDate>2024-01-17</CreationDate>"
    "</HarvestedProductionHeader>\n<Machine><MachineKey>7</MachineKey>\n"
    "<SpeciesGroupDefinition><SpeciesGroupKey>1</SpeciesGroupKey></SpeciesGroupDefinition>\n";
const std::string kTail = "<OperatorDefinition><OperatorKey>1</OperatorKey></OperatorDefinition>\n</Machine>\n"
                          "</HarvestedProduction>\n";

std::string stem(int key, const std::string& inside = "") {
  return "<Stem><StemKey>" + std::to_string(key) + "</StemKey>" + inside + "<DBH>212</DBH></Stem>\n";
}

std::string document(const std::string& stems) { return kDeclaration + kHead + stems + kTail; }

std::string utf16le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += c, out += '\0';
  return out;
}

// The real production files of the tests, in name order.
std::vector<std::filesystem::path> realHprFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUORVIK_TEST_DATA) / "hpr"))
    if (entry.path().extension() == ".hpr") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Every file read stem by stem when the scan is sure of it, whatever its size.
struct EveryFileStemByStem {
  EveryFileStemByStem() { setenv("QUORVIK_STEM_BY_STEM_FROM", "0", 1); }
  ~EveryFileStemByStem() { unsetenv("QUORVIK_STEM_BY_STEM_FROM"); }
};

struct Case {
  const char* what;
  std::string bytes;
  bool stemByStem;  // whether the stems are parsed one at a time
};

}  // namespace

TEST(StemByStem, EveryReaderSeesWhatTheWholeTreeHolds) {
  std::string crlf = "\xEF\xBB\xBF" + document(stem(1, "<Note>a\r\nb</Note>") + stem(2));
  for (std::size_t k = 0; (k = crlf.find('\n', k)) != std::string::npos; k += 2) crlf.insert(k, "\r");
  const std::string full = document(stem(1) + stem(2) + stem(3));
  const std::vector<Case> cases = {
      {"plain stems", full, true},
      {"byte-order mark and CRLF line ends", crlf, true},
      {"no declaration", kHead + stem(1) + kTail, true},
      {"prefixed names and an end tag with spaces",
       kDeclaration +
           "<sf:HarvestedProduction xmlns:sf=\"urn:x\"><sf:Machine><sf:Stem><sf:StemKey>4</sf:StemKey></sf:Stem  >\n"
           "<sf:StemInfo/></sf:Machine></sf:HarvestedProduction>",
       true},
      {"an empty stem and attributes holding '>'",
       document("<Stem/>\n<Stem note=\"a > b\" other='c'>" + stem(5).substr(6)), true},
      {"escapes and character references", document(stem(1, "<Note>&lt;&#65;&amp;&#x42;</Note>")), true},
      {"a value beyond any measurement", document(stem(1) + stem(2, "<Volume>1e308</Volume>")), true},
      {"a stem with longer names of the same beginning", document(stem(1, "<StemGrade>1</StemGrade>")), true},
      {"a second Machine's stems are not the first's",
       kDeclaration + kHead + stem(1) + "</Machine><Machine>" + stem(2) + "</Machine></HarvestedProduction>", true},
      {"a Machine without stems", kDeclaration + kHead + kTail, true},
      {"a CDATA section holding an end tag", document(stem(1, "<Note><![CDATA[</Stem>]]></Note>")), false},
      {"a comment holding an end tag", document(stem(1, "<!-- </Stem> -->")), false},
      {"the stem's attribute holding an end tag", document("<Stem note=\"</Stem>\">" + stem(1).substr(6)), false},
      {"an attribute in a stem holding an end tag", document(stem(1, "<Note a=\"</Stem>\">x</Note>")), false},
      {"a stem inside a stem", document(stem(1, stem(9))), true},
      {"Latin-1 by declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + kHead +
                                     stem(1, "<Note>\xE5\xE4\xF6</Note>") + kTail,
       false},
      {"a DOCTYPE", kDeclaration + "<!DOCTYPE HarvestedProduction>\n" + kHead + stem(1) + kTail, false},
      {"text beside the stems", document(stem(1) + "loose text" + stem(2)), false},
      {"a NUL byte in a value", document(stem(1, std::string("<Note>a\0b</Note>", 16))), false},
      {"UTF-16", utf16le(kHead + stem(1) + kTail), false},
      {"a file that breaks off in a stem", full.substr(0, full.find("<DBH>", full.find("<StemKey>2"))), false},
      {"a file that breaks off after its stems", full.substr(0, full.find("<OperatorDefinition>")), false},
      {"an end tag that does not match in a stem", document(stem(1, "<Note>x</Not>")), false},
      {"a start tag that is not one", document(stem(1, "< Note>x</Note>")), false},
      {"a comment in a stem", document(stem(1, "<!-- checked -->")), false},
      {"a processing instruction in a stem", document(stem(1, "<?note x?>")), false},
      {"a name beyond ASCII in a stem", document(stem(1, "<N\xC3\xA5l>1</N\xC3\xA5l>")), false},
      {"an attribute without quotes", document(stem(1, "<Note a=1>x</Note>")), false},
      {"attributes without a space between them", document(stem(1, "<Note a=\"1\"b=\"2\">x</Note>")), false},
      {"an end tag with spaces and attributes in both quotes",
       document(stem(1, "<Note a = '1'\tb=\"&lt;2\" ><Deep><Deeper/></Deep  ></Note >")), true},
  };
  const EveryFileStemByStem everyFile;
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path file = dir.write("object.hpr", c.bytes);
    bool read = false;
    const Seen seen = byLoading(file, read);
    EXPECT_EQ(seen, byWholeTree(file)) << (seen.ok ? "" : seen.error);
    EXPECT_EQ(read, c.stemByStem);
  }
}

// The stem-correction processor goes through every stem and tells, with the
// bytes it hands on, whether any element below a stem may hold a value beyond
// any measurement; only then are the loaded stems' nodes walked for one. It
// must never miss what the walk finds, and for plain values it answers as
// the walk does.
TEST(StemByStem, TheProcessorMissesNoImpossibleValue) {
  const std::string head = "<HarvestedProduction version=\"3.0\">\n<HarvestedProductionHeader><CreationDate>2024-01-17"
                           "</CreationDate></HarvestedProductionHeader>\n<Machine><MachineKey>7</MachineKey>\n"
                           "<ObjectDefinition><ObjectKey>1</ObjectKey></ObjectDefinition>\n";
  auto processable = [&](const std::string& stems) { return kDeclaration + head + stems + kTail; };
  struct ScanCase {
    const char* what;
    std::string bytes;
    bool mayHold;
  };
  const std::vector<ScanCase> cases = {
      {"plain stems", processable(stem(1) + stem(2)), false},
      {"values outside the stems", processable("<Phone>12345678</Phone>" + stem(1) + "<Stem/><Total>1e308</Total>"),
       false},
      {"long values within the bound", processable(stem(1, "<Volume>0.0012345</Volume><Length>999999.5</Length>")),
       false},
      {"a value beyond the bound", processable(stem(1) + stem(2, "<Volume>1e308</Volume>")), true},
      {"a whole number beyond the bound", processable(stem(1, "<Length>12345678</Length>")), true},
      {"spaces around it", processable(stem(1, "<Length>  1234567.5\n</Length>")), true},
      {"prefixed names",
       kDeclaration + "<sf:HarvestedProduction xmlns:sf=\"urn:x\"><sf:Machine><sf:ObjectDefinition/><sf:Stem>"
                      "<sf:Volume>1e308</sf:Volume></sf:Stem></sf:Machine></sf:HarvestedProduction>",
       true},
      {"keys, identities and positions are no measurements",
       processable(stem(1, "<sf:ProductKey>99999999</sf:ProductKey><OperatorId>123456789</OperatorId>"
                           "<Latitude>99999999</Latitude><ProductName>1e308</ProductName>")),
       false},
      {"a value in an attribute", processable(stem(1, "<Note a=\"x>99999999\" b='1e308'>1</Note>")), false},
      {"an attribute holding '>' before the value", processable(stem(1, "<Volume unit=\"a>b\">1e308</Volume>")),
       true},
      {"text beside an element", processable(stem(1, "<Volume>1e308<Part/></Volume>")), false},
      {"an empty element and a value after it", processable(stem(1, "<Volume/><Length>12345678</Length>")), true},
      {"a value by character reference", processable(stem(1, "<Volume>&#49;e308</Volume>")), true},
      {"a carriage return in a value", processable(stem(1, "<Volume>1e308\r</Volume>")), true},
      {"a value in CDATA", processable(stem(1, "<Volume><![CDATA[1e308]]></Volume>")), true},
      {"a comment splitting a value", processable(stem(1, "<Volume>1e3<!-- x -->08</Volume>")), true},
      {"a comment outside the stems", processable("<!-- 1e308 -->" + stem(1)), false},
      {"a processing instruction in a stem", processable(stem(1, "<?note x?>")), true},
      {"a DOCTYPE", kDeclaration + "<!DOCTYPE HarvestedProduction>\n" + head + stem(1) + kTail, false},
      {"Latin-1 by declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + head +
                                     stem(1, "<Note>\xE5\xE4\xF6\xE5\xE4\xF6\xE5</Note>") + kTail,
       true},
      {"inf and nan are no numbers", processable(stem(1, "<Volume>inf</Volume><Length>nan</Length>")), false},
      {"beyond a double", processable(stem(1, "<Volume>1e999</Volume>")), false},
      {"a value after a stem inside a stem",
       processable(stem(1, "<Stem><Note>x</Note></Stem><Length>1e308</Length>")), true},
      {"a stem that is no Machine's", kDeclaration + head + "<Other><Stem><Length>1e308</Length></Stem></Other>" +
                                          stem(1) + kTail,
       false},
  };
  TempDir dir;
  KestromProcessor processor;
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path file = dir.write("object.hpr", c.bytes);
    DocumentBytes kept;
    const ProcessResult processed = processor.ProcessKeeping(dir.path / "settings.xml", file, kept);
    ASSERT_TRUE(processed.success()) << processed.message;
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.mayHoldImpossibleValue, c.mayHold);
    const Seen reference = byWholeTree(file);
    HprDocument doc;
    ASSERT_TRUE(loadHprDocument(file, doc, std::move(kept)).success());
    std::vector<std::string> found;
    for (std::size_t i = 0; i < doc.stemCount(); ++i)
      if (const auto bad = doc.impossibleValue(i)) found.push_back(std::to_string(i) + " " + bad->name + " " + bad->text);
    EXPECT_EQ(found, reference.impossible);
    if (!reference.impossible.empty()) {
      EXPECT_TRUE(c.mayHold) << reference.impossible.front();
    }
  }
  // The real files, their results added, hold no such value: for them the walk is spared.
  for (const std::filesystem::path& real : realHprFiles()) {
    SCOPED_TRACE(real.filename().string());
    const std::filesystem::path file = dir.copy(real);
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    DocumentBytes kept;
    ASSERT_TRUE(processor.ProcessKeeping(dir.path / "settings.xml", file, kept).success());
    EXPECT_FALSE(kept.mayHoldImpossibleValue);
    EXPECT_TRUE(byWholeTree(file).impossible.empty());
  }
}

// Every real file can be read stem by stem, and each stem is the whole tree's.
TEST(StemByStem, RealFilesAreReadStemByStem) {
  const EveryFileStemByStem everyFile;
  for (const std::filesystem::path& real : realHprFiles()) {
    SCOPED_TRACE(real.filename().string());
    bool stemByStem = false;
    const Seen seen = byLoading(real, stemByStem);
    EXPECT_TRUE(stemByStem);
    EXPECT_FALSE(seen.stems.empty());
    EXPECT_EQ(seen, byWholeTree(real));
  }
}

// Below the size from which files are read stem by stem, a file is a whole tree.
TEST(StemByStem, SmallFilesAreWholeTrees) {
  unsetenv("QUORVIK_STEM_BY_STEM_FROM");
  EXPECT_EQ(stemByStemFrom(), std::size_t{32} << 20);
  bool stemByStem = true;
  const Seen seen = byLoading(quorvik::testing::realHpr("HPR_V0300_TimberMaticH_020125_20210211.hpr"), stemByStem);
  EXPECT_TRUE(seen.ok);
  EXPECT_FALSE(stemByStem);
}

// Many stems: the values beyond any measurement come in the order of the
// stems, and a stem far into the file that is not plain markup makes the
// whole tree decide, here that the file does not parse.
TEST(StemByStem, ManyStems) {
  const EveryFileStemByStem everyFile;
  std::string stems;
  for (int k = 0; k < 3500; ++k) stems += stem(k, k == 10 || k == 1700 || k == 3400 ? "<Volume>1e308</Volume>" : "");
  const std::string good = document(stems);
  std::string broken = good;
  broken.replace(broken.find("<DBH>", broken.find("<StemKey>3000<")), 5, "<DBX>");
  TempDir dir;
  for (const bool isGood : {true, false}) {
    SCOPED_TRACE(isGood ? "good" : "broken");
    const std::filesystem::path file = dir.write("object.hpr", isGood ? good : broken);
    const Seen whole = byWholeTree(file);
    EXPECT_EQ(whole.ok, isGood);
    EXPECT_EQ(whole.impossible.size(), isGood ? 3u : 0u);
    for (const bool ahead : {false, true}) {
      bool read = false;
      EXPECT_EQ(byLoading(file, read, ahead), whole);
      EXPECT_EQ(read, isGood);
    }
  }
}

// Stems parsed ahead on another thread: taken in order they are the stems;
// taken again, out of order, or left half-way, nothing is lost or waits for
// ever.
TEST(StemByStem, StemsParsedAhead) {
  const EveryFileStemByStem everyFile;
  std::string stems;
  for (int k = 0; k < 200; ++k) stems += stem(k);
  TempDir dir;
  const std::filesystem::path file = dir.write("object.hpr", document(stems));
  const auto key = [](const pugi::xml_node& s) { return std::string(childText(s, "StemKey")); };
  HprDocument doc;
  const quorvik::FileResult loaded = loadHprDocument(file, doc);
  ASSERT_TRUE(loaded) << loaded.reason;
  doc.readStemsAhead(true);
  for (std::size_t i : {0u, 1u, 2u, 2u, 3u, 150u, 4u, 151u, 152u, 199u}) EXPECT_EQ(key(doc.stem(i)), std::to_string(i));
  for (int left : {0, 1, 100}) {  // documents dropped before, at and half-way through their reading
    HprDocument half;
    const quorvik::FileResult loaded = loadHprDocument(file, half);
    ASSERT_TRUE(loaded) << loaded.reason;
    half.readStemsAhead(true);
    for (int i = 0; i < left; ++i) EXPECT_EQ(key(half.stem(static_cast<std::size_t>(i))), std::to_string(i));
  }
}
