// Hostile and broken input files: entity expansion, external entities and
// DTDs, deep nesting, very large files, numbers beyond range, invalid UTF-8,
// UTF-16, truncation, classic files whose counts do not match their lists.
// Every reader either reads the file or says which file it could not read;
// none crashes or hangs, and no file in the folder is changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/forestand/forestandparser2.h"
#include "harvest/chunks.h"
#include "harvest/classicfile.h"
#include "harvest/hprdocument.h"
#include "harvest/hprreader.h"
#include "layers/inventoryfile.h"
#include "platform/priconverter.h"
#include "platform/stemcorrection.h"
#include "settings/settingsdocument.h"
#include "workspace/childform.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WorkspaceFixture;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of a file; of a very large one its size and first megabyte.
std::string contentOf(const fs::path& p) {
  const auto size = fs::file_size(p);
  if (size < (std::uintmax_t{64} << 20)) return readAll(p);
  std::ifstream in(p, std::ios::binary);
  std::string head(std::size_t{1} << 20, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  return std::to_string(size) + ":" + head;
}

// Every file below a folder with its bytes and modification time.
struct FolderSnapshot {
  std::map<fs::path, std::pair<std::string, fs::file_time_type>> files;
  explicit FolderSnapshot(const fs::path& folder) {
    for (const auto& e : fs::recursive_directory_iterator(folder))
      if (e.is_regular_file()) files[e.path()] = {contentOf(e.path()), e.last_write_time()};
  }
};

// The folder holds exactly the files it held, byte for byte, none touched.
void expectUnchanged(const FolderSnapshot& before, const fs::path& folder, const std::string& what) {
  FolderSnapshot after(folder);
  std::vector<fs::path> names, namesAfter;
  for (const auto& [p, v] : before.files) names.push_back(p);
  for (const auto& [p, v] : after.files) namesAfter.push_back(p);
  EXPECT_EQ(namesAfter, names) << what;
  for (const auto& [p, v] : before.files) {
    auto it = after.files.find(p);
    if (it == after.files.end()) continue;
    EXPECT_TRUE(it->second.first == v.first) << what << ": " << p << " changed";
    EXPECT_TRUE(it->second.second == v.second) << what << ": " << p << " was written";
  }
}

bool anyContains(const std::vector<std::string>& texts, const std::string& part) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// A small document of two stems; `stemText` goes into the first stem.
std::string hprDoc(const std::string& stemText = "", const std::string& beforeRoot = "",
                   const std::string& contract = "4711") {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + beforeRoot +
                  "<HarvestedProduction xmlns=\"urn:quillane:stanford2010\" version=\"3.3\">\n"
                  "<HarvestedProductionHeader><CreationDate>2024-05-02T10:00:00+02:00</CreationDate>"
                  "</HarvestedProductionHeader>\n"
                  "<Machine><MachineKey>1</MachineKey><MachineBaseManufacturer>Komatsu Forest</MachineBaseManufacturer>\n"
                  "<ObjectDefinition><ObjectKey>1</ObjectKey><ObjectName>Skiftet</ObjectName><ContractNumber>" +
                  contract +
                  "</ContractNumber><StartDate>2024-05-02T07:00:00+01:00</StartDate></ObjectDefinition>\n"
                  "<SpeciesGroupDefinition><SpeciesGroupKey>1</SpeciesGroupKey><SpeciesGroupName>Tall</SpeciesGroupName>"
                  "<SpeciesGroupInfo>1</SpeciesGroupInfo></SpeciesGroupDefinition>\n";
  for (int i = 1; i <= 2; ++i)
    s += "<Stem><StemKey>" + std::to_string(i) +
         "</StemKey><SpeciesGroupKey>1</SpeciesGroupKey><ProcessingCategory>SingleTreeProcessing</ProcessingCategory>"
         "<SingleTreeProcessedStem><DBH>210</DBH>" +
         (i == 1 ? stemText : std::string()) + "</SingleTreeProcessedStem></Stem>\n";
  s += "</Machine>\n</HarvestedProduction>\n";
  return s;
}

std::string billionLaughs() {
  std::string dtd = "<!DOCTYPE HarvestedProduction [\n<!ENTITY lol0 \"lol\">\n";
  for (int i = 1; i <= 9; ++i)
    dtd += "<!ENTITY lol" + std::to_string(i) + " \"" + [&] {
      std::string r;
      for (int k = 0; k < 10; ++k) r += "&lol" + std::to_string(i - 1) + ";";
      return r;
    }() + "\">\n";
  dtd += "]>\n";
  return dtd;
}

std::string deepNesting(int levels) {
  std::string open, close;
  open.reserve(static_cast<std::size_t>(levels) * 3);
  for (int i = 0; i < levels; ++i) open += "<a>";
  for (int i = 0; i < levels; ++i) close += "</a>";
  return "<Extension>" + open + close + "</Extension>";
}

std::string utf16le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// How a reader takes a file: reads it, or refuses it with a message naming it.
enum class Expect { Read, Refused, Either };

struct HostileHpr {
  const char* name;
  std::string bytes;
  Expect opening;     // the workspace's opening (loaded document, ReadHpr, ReadStems)
  Expect cutting;     // the sequential reader cutting chunks
  Expect processing;  // the stem-correction processor's rewrite
};

std::vector<HostileHpr> hostileHprFiles(const fs::path& secret) {
  const std::string xxe = "<!DOCTYPE HarvestedProduction [<!ENTITY xxe SYSTEM \"file://" + secret.string() + "\">]>\n";
  const std::string utf16Declared = [] {
    std::string d = hprDoc();
    d.replace(d.find("UTF-8"), 5, "UTF-16");
    return d;
  }();
  return {
      {"billion_laughs.hpr", hprDoc("<StemCode>&lol9;</StemCode>", billionLaughs()), Expect::Either, Expect::Either,
       Expect::Either},
      {"entity_in_contract.hpr", hprDoc("", billionLaughs(), "&lol9;"), Expect::Either, Expect::Either, Expect::Either},
      {"external_entity.hpr", hprDoc("", xxe, "&xxe;"), Expect::Either, Expect::Either, Expect::Either},
      {"external_dtd.hpr",
       hprDoc("", "<!DOCTYPE HarvestedProduction SYSTEM \"file://" + secret.string() + "\">\n"), Expect::Read,
       Expect::Read, Expect::Either},
      {"network_dtd.hpr", hprDoc("", "<!DOCTYPE HarvestedProduction SYSTEM \"http://192.0.2.1/x.dtd\">\n"),
       Expect::Read, Expect::Read, Expect::Either},
      {"nesting_100000.hpr", hprDoc(deepNesting(100000)), Expect::Either, Expect::Either, Expect::Either},
      {"numbers_beyond_range.hpr",
       hprDoc("<StemDiameters><DiameterValue diameterPosition=\"99999999999999999999\">1e400</DiameterValue>"
              "<DiameterValue diameterPosition=\"-5\">NaN</DiameterValue>"
              "<DiameterValue diameterPosition=\"inf\">-inf</DiameterValue></StemDiameters>"
              "<Log><LogKey>-9223372036854775809</LogKey><LogVolume logVolumeCategory=\"m3sob\">1e308</LogVolume>"
              "<LogVolume logVolumeCategory=\"m3sub\">nan</LogVolume><LogMeasurement><LogLength>-2147483649"
              "</LogLength></LogMeasurement></Log>"
              "<StemCoordinates><Latitude>NaN</Latitude><Longitude>1e999</Longitude></StemCoordinates>"
              "<BoomPositioning><BoomAngle>inf</BoomAngle><BoomExtension>-1</BoomExtension></BoomPositioning>"),
       Expect::Either, Expect::Either, Expect::Either},
      {"invalid_utf8_text.hpr", hprDoc("", "", "47\xFF\xFE\xC3\x28"), Expect::Either, Expect::Either, Expect::Either},
      {"invalid_utf8_name.hpr", hprDoc("<St\xFF\xC3m>1</St\xFF\xC3m>"), Expect::Either, Expect::Either, Expect::Either},
      {"utf16.hpr", utf16le(utf16Declared), Expect::Read, Expect::Either, Expect::Either},
      {"nul_bytes.hpr", std::string("<HarvestedProduction>\0\0\0<Machine>", 34), Expect::Refused, Expect::Refused,
       Expect::Refused},
      {"only_a_bom.hpr", "\xEF\xBB\xBF", Expect::Refused, Expect::Refused, Expect::Refused},
  };
}

struct Reading {
  std::vector<std::string> messages;  // what the reader said
  bool read = false;
  std::string caption;  // the opening's object caption
};

Reading openInWorkspace(const fs::path& file, const fs::path& programFolder, bool withProcessor) {
  WorkspaceFixture fx;
  KestromProcessor processor;
  fx.env.programFolder = programFolder;
  if (withProcessor) fx.env.processor = &processor;
  auto w = fx.workspace();
  w->OpenFiles({file});
  return {w->messages, !w->readFiles.empty(), w->texts.Caption};
}

void check(Expect e, const Reading& r, const fs::path& file, const std::string& what) {
  if (std::getenv("QUORVIK_SHOW_READINGS"))
    std::printf("%s %s: %s %s\n", file.filename().c_str(), what.c_str(), r.read ? "read" : "refused",
                r.messages.empty() ? "" : r.messages.front().substr(0, 160).c_str());
  if (e == Expect::Read) {
    EXPECT_TRUE(r.read) << what;
  }
  if (e == Expect::Refused) {
    EXPECT_FALSE(r.read) << what;
  }
  if (!r.read) {
    EXPECT_TRUE(anyContains(r.messages, file.filename().string())) << what << ": no message names the file";
  }
}

// Each hostile production document is read or refused by name by the
// opening, the cutting and the processor; nothing leaks the secret file,
// and the folder holds the same bytes afterwards.
TEST(HostileFiles, ProductionDocumentsAreReadOrRefusedByName) {
  TempDir dir, out, program;
  const fs::path secret = dir.write("secret.txt", "TOPSECRET");
  for (const auto& c : hostileHprFiles(secret)) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.write(c.name, c.bytes);
    const FolderSnapshot before(dir.path);
    const auto started = std::chrono::steady_clock::now();

    const Reading opened = openInWorkspace(file, program.path, false);
    check(c.opening, opened, file, "opening");
    EXPECT_FALSE(anyContains(opened.messages, "TOPSECRET"));
    // Texts from the file reach names and reports as valid UTF-8.
    EXPECT_TRUE(isValidUtf8(opened.caption)) << opened.caption;
    for (const auto& m : opened.messages) EXPECT_TRUE(isValidUtf8(m)) << m;
    expectUnchanged(before, dir.path, "opening");

    CutResult cut = cutBatch({file}, ChunkNaming::Sort, out.path);
    Reading cutReading{cut.errors, cut.errors.empty(), {}};
    check(c.cutting, cutReading, file, "cutting");
    for (const auto& chunk : cut.chunks) {
      const std::string text = readAll(chunk);
      EXPECT_EQ(text.find("TOPSECRET"), std::string::npos);
      EXPECT_LT(text.size(), 100000u) << "an entity was expanded into the chunk";
    }
    expectUnchanged(before, dir.path, "cutting");
    if (!cutReading.read) {
      EXPECT_TRUE(fs::is_empty(out.path)) << "a chunk of a refused file";
    }
    for (const auto& e : fs::directory_iterator(out.path)) fs::remove(e.path());

    // The processor rewrites a copy: a refused file stays as it is.
    const fs::path copy = out.path / c.name;
    fs::copy_file(file, copy);
    Reading processed;
    const ProcessResult done = KestromProcessor().ProcessFile(program.path / stemCorrectionSettingsFile, copy);
    if (done)
      processed.read = true;
    else
      processed.messages.push_back(done.message);
    check(c.processing, processed, copy, "processing");
    if (!processed.read) {
      EXPECT_EQ(readAll(copy), c.bytes);
    } else {
      // The rewritten document holds the stems the original held.
      HprDocument original, rewritten;
      if (loadHprDocument(file, original)) {
        const quorvik::FileResult loaded = loadHprDocument(copy, rewritten);
        ASSERT_TRUE(loaded) << loaded.reason;
        EXPECT_EQ(rewritten.stemCount(), original.stemCount());
      }
    }
    EXPECT_EQ(readAll(copy).find("TOPSECRET"), std::string::npos);
    for (const auto& e : fs::directory_iterator(out.path)) fs::remove(e.path());

    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "too slow: a hang?";
    fs::remove(file);
  }
}

// A small real file cut at every 100th byte: the opening and the cutting say
// which file they could not read, and nothing changes.
TEST(HostileFiles, RealFileTruncatedAtEvery100thByte) {
  const std::string whole = readAll(fs::path(QUORVIK_TEST_DATA) / "hpr" / "HPR_V0300_TimberMaticH_first_stems.hpr");
  ASSERT_GT(whole.size(), 10000u);
  TempDir dir, out, program;
  for (std::size_t n = 0; n < whole.size(); n += 100) {
    const fs::path file = dir.write("cut_" + std::to_string(n) + ".hpr", whole.substr(0, n));
    const FolderSnapshot before(dir.path);
    const Reading opened = openInWorkspace(file, program.path, false);
    ASSERT_FALSE(opened.read) << n;
    ASSERT_TRUE(anyContains(opened.messages, file.filename().string())) << n;
    CutResult cut = cutBatch({file}, ChunkNaming::Sort, out.path);
    ASSERT_EQ(cut.errors.size(), 1u) << n;
    ASSERT_NE(cut.errors[0].find(file.filename().string()), std::string::npos) << n;
    ASSERT_TRUE(fs::is_empty(out.path)) << n;
    expectUnchanged(before, dir.path, "truncated at " + std::to_string(n));
    fs::remove(file);
  }
}

// A file far beyond the size of any production file: the opening asks before
// reading it, and answered "abort" reads nothing; the sequential reader
// streams it and stops at the first fault without reading it all.
TEST(HostileFiles, TwoGigabyteFileIsNeverReadWhole) {
  TempDir dir;
  const std::string head =
      "<HarvestedProduction xmlns=\"urn:quillane:stanford2010\"><Machine><Stem><StemKey>1";
  const fs::path big = dir.write("big.hpr", head);
  fs::resize_file(big, std::uintmax_t{2} << 30);  // sparse: costs no disk
  const FolderSnapshot before(dir.path);
  {
    WorkspaceFixture fx;
    fx.sink.answers = {Button::OK};
    auto w = fx.workspace();
    w->OpenFiles({big});
    EXPECT_EQ(fx.sink.questions.size(), 1u);
    EXPECT_TRUE(w->readFiles.empty());
  }
  TempDir out;
  const auto started = std::chrono::steady_clock::now();
  CutResult cut = cutBatch({big}, ChunkNaming::Sort, out.path);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  ASSERT_EQ(cut.errors.size(), 1u);
  EXPECT_NE(cut.errors[0].find("big.hpr"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(out.path));
  expectUnchanged(before, dir.path, "big");
}

// A 2 GB file of one element whose text is real characters as far as the
// reader gets: the sequential reader refuses a text beyond any production
// file's (10 MB) instead of gathering the whole element in memory first.
TEST(HostileFiles, OneElementOfTwoGigabytesIsRefusedEarly) {
  TempDir dir;
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><HarvestedProduction xmlns=\"urn:quillane:stanford2010\">"
      "<Machine><MachineKey>";
  text.append(std::size_t{16} << 20, '7');
  const fs::path big = dir.write("one_element.hpr", text);
  fs::resize_file(big, std::uintmax_t{2} << 30);  // the rest sparse: the reader never gets there
  const FolderSnapshot before(dir.path);
  TempDir out;
  const auto started = std::chrono::steady_clock::now();
  CutResult cut = cutBatch({big}, ChunkNaming::Sort, out.path);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  ASSERT_EQ(cut.errors.size(), 1u);
  EXPECT_NE(cut.errors[0].find("one_element.hpr"), std::string::npos) << cut.errors[0];
  EXPECT_NE(cut.errors[0].find("huge text node"), std::string::npos) << cut.errors[0];
  EXPECT_TRUE(fs::is_empty(out.path));
  expectUnchanged(before, dir.path, "one_element");
}

// The settings document and the Forestand loader with the same hostile
// markup: a document that cannot be used is reported by name and left as it
// is; entities never bring in another file.
TEST(HostileFiles, SettingsAndForestandDocuments) {
  TempDir dir;
  const fs::path secret = dir.write("secret.txt", "TOPSECRET");
  const std::string xxe = "<!DOCTYPE Settings [<!ENTITY xxe SYSTEM \"file://" + secret.string() + "\">]>\n";
  const std::vector<std::pair<std::string, std::string>> docs = {
      {"laughs", billionLaughs() + "<Settings>&lol9;</Settings>"},
      {"xxe", xxe + "<Settings>&xxe;</Settings>"},
      {"nesting", "<Settings>" + deepNesting(100000) + "</Settings>"},
      {"utf8", "<Settings><Name>\xFF\xFE\xC3\x28</Name></Settings>"},
      {"utf16", utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Settings/>")},
      {"truncated", "<?xml version=\"1.0\"?><Settings><Tr"},
      {"nul", std::string("<Settings>\0</Settings>", 22)},
  };
  for (const auto& [name, bytes] : docs) {
    SCOPED_TRACE(name);
    const fs::path file = dir.write(name + ".xml", bytes);
    const FolderSnapshot before(dir.path);
    RecordingSink sink;
    TSettingsDocument doc(sink, dir.path / "program");
    const bool loaded = doc.LoadSettingsFile(file);
    if (!loaded) {
      EXPECT_TRUE(anyContains(sink.messages, file.filename().string()));
    }
    EXPECT_FALSE(anyContains(sink.messages, "TOPSECRET"));
    try {
      auto root = forestand::tRoot::load(file);
      EXPECT_EQ(root->getXML().find("TOPSECRET"), std::string::npos);
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(file.filename().string()), std::string::npos) << e.what();
    }
    expectUnchanged(before, dir.path, name);
    fs::remove(file);
  }
  // A settings document of 2 GB is refused by its size, before it is read.
  const fs::path big = dir.write("big_settings.xml", "<Settings><Name>");
  fs::resize_file(big, std::uintmax_t{2} << 30);
  RecordingSink sink;
  TSettingsDocument doc(sink, dir.path / "program");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(doc.LoadSettingsFile(big));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_TRUE(anyContains(sink.messages, "big_settings.xml"));
  EXPECT_TRUE(anyContains(sink.messages, "2048 MB"));
}

// A classic production file whose counts do not match its lists is refused
// with the variable named; no hpr file is written beside it.
TEST(HostileFiles, PriFileWhoseCountsDoNotMatchItsLists) {
  const std::string good = readAll(fs::path(QUORVIK_TEST_DATA) / "classic" / "sim_small.pri");
  ASSERT_NE(good.find("265 1 12~"), std::string::npos);
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"column_count", replaced("265 1 12~", "265 1 13~")},
      {"log_column_count", replaced("255 1 24~", "255 1 23~")},
      {"stem_count", replaced("221 1 4~", "221 1 5~")},
      {"log_count", replaced("290 1 10~", "290 1 11~")},
      {"stem_values_short", replaced(" 1 257 1~", " 1 257~")},
      {"count_beyond_range", replaced("265 1 12~", "265 1 99999999999999999999~")},
      {"negative_count", replaced("221 1 4~", "221 1 -4~")},
      {"species_beyond_list", replaced("1 1 0 183", "1 9 0 183")},
  };
  TempDir dir;
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    const fs::path pri = dir.write(name + ".pri", text);
    const FolderSnapshot before(dir.path);
    ConvertResult r = ClassicPriConverter().Convert(pri);
    EXPECT_EQ(r.result.status, FileStatus::Malformed);
    EXPECT_NE(r.result.reason.find(pri.filename().string()), std::string::npos) << r.result.reason;
    expectUnchanged(before, dir.path, name);
    // The opening says the same and reads nothing.
    WorkspaceFixture fx;
    ClassicPriConverter converter;
    fx.env.priConverter = &converter;
    auto w = fx.workspace();
    w->OpenFiles({pri});
    EXPECT_TRUE(w->readFiles.empty());
    EXPECT_TRUE(anyContains(w->messages, pri.filename().string()));
    expectUnchanged(before, dir.path, name + " opened");
    fs::remove(pri);
  }
  // The unchanged file converts (the cases above fail for their fault alone).
  const fs::path pri = dir.write("good.pri", good);
  ConvertResult r = ClassicPriConverter().Convert(pri);
  EXPECT_TRUE(r.success()) << r.result.reason;
}

// Inventory files with the same faults: the variable is named and no tree is taken.
TEST(HostileFiles, InventoryFilesWithBadNumbersOrCounts) {
  const std::string good = readAll(fs::path(QUORVIK_TEST_DATA) / "classic" / "sim_inventory.inv");
  ASSERT_TRUE(readInventoryText(good, nullptr).failure.empty());
  const std::vector<std::string> bad = {
      "120 1 \nTall\nGran~120 3 \n1~652 1 1 1~653 1 200 300~",                 // codes shorter than names
      "120 1 \nTall~120 3 \n1~652 1 1 1~653 1 200~",                            // fewer diameters than trees
      "120 1 \nTall~120 3 \n1~652 1 1~653 1 99999999999999999999~",            // beyond any range
      "120 1 \nTall~120 3 \n1~652 1 1~653 1 NaN~",                              // not a number
      "120 1 \nTall~120 3 \n1~652 1 7~653 1 200~",                              // a code no name has
      "120 1 \nTall~120 3 \n1~652 1 1~653 1 \xC3\x28~",                          // invalid UTF-8 for a number
  };
  for (const auto& text : bad) {
    SCOPED_TRACE(text);
    const TInventoryRead r = readInventoryText(text, nullptr);
    EXPECT_FALSE(r.failure.empty());
    EXPECT_TRUE(r.trees.empty());
  }
  // Names that are not UTF-8 (this file's are ISO 8859-1) are read as such.
  const TInventoryRead r = readInventoryText(good, nullptr);
  ASSERT_TRUE(r.species);
  for (const auto& n : r.species->names) EXPECT_TRUE(isValidUtf8(n.trslNamn)) << n.trslNamn;
  EXPECT_EQ(r.species->names.at(2).trslNamn, "Bj\xC3\xB6rk");
}

}  // namespace
}  // namespace quorvik
