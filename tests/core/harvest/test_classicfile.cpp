// The classic variable file reader: records, data lists, and real pri/stm files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "harvest/classicfile.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

// The "classic" folder under the test data root holds the real pri and stm files read below, and
// it is where the missing-file case looks.
const std::filesystem::path dataDir = std::filesystem::path(QUORVIK_TEST_DATA) / "classic";

// One expected parse: name labels a failure, nr and typ are the expected number and type, alfaNum
// tells whether the data is text, and datastr is what follows the type.
struct RecordCase {
  const char* name;
  std::string record;
  int nr, typ;
  bool alfaNum;
  std::string datastr;
};

// A parsed record keeps everything after the type, leading blank or line break included, so "653 1
// 123 245 310" gives 653, 1 and " 123 245 310". The record counts as text only when a line break
// follows the type, with or without a blank first. Leading line feeds are skipped, but a leading
// carriage return fails. Failures leave zeros and an empty datastr. 991 and 993 take no type and
// get datastr "0".
TEST(ClassicRecord, NumberTypeDataAndKind) {
  const RecordCase cases[] = {
      {"text after a line break", "120 1\r\nTall\r\nGran", 120, 1, true, "\r\nTall\r\nGran"},
      {"numbers on the type's line", "653 1 123 245 310", 653, 1, false, " 123 245 310"},
      {"numbers broken by a line", "653 1 123 245\r\n310", 653, 1, false, " 123 245\r\n310"},
      {"type followed by a line break", "653 1\r\n123", 653, 1, true, "\r\n123"},
      {"blank and line feed after the type", "212 1 \nTrond\nTerje", 212, 1, true, " \nTrond\nTerje"},
      {"leading line breaks skipped", "\n\n 221 1 8445", 221, 1, false, " 8445"},
      {"record starting with a carriage return", "\r221 1 8445", 0, 0, false, ""},
      {"number not an integer", "\"1 2 \nPRI", 0, 0, false, ""},
      {"type not an integer", "35 x \n56", 0, 0, false, ""},
      {"type missing", "35", 0, 0, false, ""},
      {"empty record", "", 0, 0, false, ""},
      {"991 has no type", "991 5 7", 991, 0, false, "0"},
      {"993 has no type", "993", 993, 0, false, "0"},
      {"type at the end of the record", "40 1", 40, 1, false, ""},
      {"number too large", "99999999999 1 1", 0, 0, false, ""},
  };
  // Each case parses into a fresh variable, so a failed parse is compared against default values
  // and not against the previous case's result.
  for (const auto& c : cases) {
    tStanfordVar v;
    parseClassicRecord(c.record, v);
    EXPECT_EQ(v.nr, c.nr) << c.name;
    EXPECT_EQ(v.typ, c.typ) << c.name;
    EXPECT_EQ(v.isAlfaNum, c.alfaNum) << c.name;
    EXPECT_EQ(v.datastr, c.datastr) << c.name;
  }
}

// Text entries are split on line feeds, so a carriage return stays on its entry ("Tall\r"). An
// empty line, or a trailing line feed, yields a single blank. For "42 1 \nManuell\n\nAutomatisk\n"
// that gives four entries: "Manuell", " ", "Automatisk", " ".
TEST(ClassicRecord, TextListKeepsCarriageReturnsAndBlanksForEmptyLines) {
  struct Case {
    std::string record;
    std::vector<std::string> entries;
  } cases[] = {
      {"120 1\r\nTall\r\nGran", {"Tall\r", "Gran"}},
      {"21 3 \n", {" "}},
      {"42 1 \nManuell\n\nAutomatisk\n", {"Manuell", " ", "Automatisk", " "}},
      {"212 1 \nBingo Frederiksen ", {"Bingo Frederiksen "}},
  };
  for (const auto& c : cases) {
    tStanfordVar v;
    parseClassicRecord(c.record, v);
    ASSERT_TRUE(v.isAlfaNum) << c.record;
    // makeDataList returns nothing on success and an error description on failure, hence
    // EXPECT_FALSE.
    EXPECT_FALSE(v.makeDataList());
    ASSERT_EQ(v.GetcountData(), c.entries.size()) << c.record;
    for (std::size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(v.getListStr(i), c.entries[i]) << c.record;
    EXPECT_EQ(v.getListStr(c.entries.size()), "");  // bad index
    EXPECT_EQ(v.getListInt(0), 0);                  // not an integer list
  }
}

// Numbers on the type's line form an integer list, and reading it as text gives "".
TEST(ClassicRecord, IntegerListAndItsErrors) {
  tStanfordVar v;
  parseClassicRecord("653 1 123 245 310", v);
  ASSERT_FALSE(v.makeDataList());
  ASSERT_EQ(v.GetcountData(), 3u);
  EXPECT_EQ(v.getListInt(0), 123);
  EXPECT_EQ(v.getListInt(2), 310);
  // Index 3 is one past the three entries, so it reads as 0.
  EXPECT_EQ(v.getListInt(3), 0);
  EXPECT_EQ(v.getListStr(0), "");

  // negative values and codes one per line (an alphanumeric record of integers)
  parseClassicRecord("120 3 \n1\n-1\n4", v);
  // A text record whose lines are integers needs makeIntList, which accepts negative values such
  // as -1.
  ASSERT_TRUE(v.isAlfaNum);
  ASSERT_FALSE(v.makeIntList());
  EXPECT_EQ(v.GetcountData(), 3u);
  EXPECT_EQ(v.getListInt(1), -1);

  // entry is the index of the piece that failed, and piece is its exact text.
  struct Bad {
    std::string record;
    std::size_t entry;
    std::string piece;
  } bads[] = {
      {"653 1 123 245\r\n310", 1, "245\r"},
      {"653 1 12 x7", 1, "x7"},
      {"653 1 1.5", 0, "1.5"},
      {"653 1 99999999999999999999", 0, "99999999999999999999"},
  };
  // The same variable is reused, so each parse must replace the earlier list. A carriage return
  // makes "245\r" bad. So do letters, decimals and values that do not fit an int.
  for (const auto& b : bads) {
    parseClassicRecord(b.record, v);
    auto err = v.makeDataList();
    ASSERT_TRUE(err) << b.record;
    EXPECT_EQ(err->nr, 653);
    EXPECT_EQ(err->typ, 1);
    EXPECT_EQ(err->entry, b.entry);
    EXPECT_EQ(err->piece, b.piece);
  }
}

// readFromText splits on '~', so this text yields five variables. getVar returns the later 653/1
// (7 8 9) and nullptr for an absent pair.
TEST(ClassicFile, LastVariableOfANumberAndTypeWins) {
  tStanfordFile f;
  f.readFromText("1 2 \nINV~653 1 1 2~120 1 \nTall~653 1 7 8 9~\r\n");
  auto* v = f.getVar(653, 1);
  ASSERT_TRUE(v);
  v->makeDataList();
  EXPECT_EQ(v->GetcountData(), 3u);
  EXPECT_EQ(v->getListInt(0), 7);
  EXPECT_EQ(f.getVar(652, 1), nullptr);
  EXPECT_EQ(f.vars.size(), 5u);  // the trailing "\r\n" piece is an empty variable
  EXPECT_EQ(f.vars.back()->nr, 0);
}

// A file that cannot be read is told, naming it, and leaves the variables
// read before as they were.
TEST(ClassicFile, FilesThatCannotBeReadAreToldAndKeepTheVariables) {
  testing::TempDir dir;
  const std::filesystem::path fifo = dir.path / "fifo.pri";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path big = dir.write("big.pri", "1 1 \nA~");
  // resize_file makes the file one byte over the limit without writing its content.
  std::filesystem::resize_file(big, kMaxClassicFileBytes + 1);
  // An empty reason means only the status and the file's name are checked.
  struct Case {
    const char* what;
    std::filesystem::path file;
    FileStatus status;
    std::string reason;
  } cases[] = {
      {"missing", dataDir / "no-such-file.pri", FileStatus::Unreadable,
       "cannot open " + (dataDir / "no-such-file.pri").string() + ": No such file or directory"},
      {"a FIFO", fifo, FileStatus::Unreadable, fifo.string() + " is not a regular file (a FIFO, a device or a socket)"},
      {"a folder", dir.path, FileStatus::Unreadable, dir.path.string() + " is a folder, not a file"},
      {"too large", big, FileStatus::Malformed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tStanfordFile f;
    // The variable read here must survive each failed readFromFile.
    f.readFromText("653 1 1 2~");
    const FileResult read = f.readFromFile(c.file);
    EXPECT_EQ(read.status, c.status);
    if (!c.reason.empty()) {
      EXPECT_EQ(read.reason, c.reason);
    }
    EXPECT_NE(read.reason.find(c.file.string()), std::string::npos) << read.reason;
    ASSERT_EQ(f.vars.size(), 1u);
    EXPECT_EQ(f.vars.front()->nr, 653);
  }
}

// In the John Deere file the value count of 267 equals 266's 12 entries times the 8445 held in
// 221. Likewise, 257 holds 24 times 28322 values.
TEST(ClassicFile, RealJohnDeerePriFile) {
  tStanfordFile f;
  ASSERT_TRUE(f.readFromFile(dataDir / "pri_JD_Timbermatic_2_1_18_20190401.pri"));
  EXPECT_EQ(f.vars.front()->nr, 0);  // the file begins with a stray quote
  auto* count = f.getVar(221, 1);
  ASSERT_TRUE(count);
  ASSERT_FALSE(count->makeDataList());
  EXPECT_EQ(count->getListInt(0), 8445);
  auto* species = f.getVar(120, 1);
  ASSERT_TRUE(species);
  species->makeDataList();
  ASSERT_EQ(species->GetcountData(), 4u);
  EXPECT_EQ(species->getListStr(0), "FURU");
  EXPECT_EQ(species->getListStr(3), "ANDRE");
  auto* cols = f.getVar(266, 1);
  ASSERT_TRUE(cols);
  ASSERT_FALSE(cols->makeDataList());
  EXPECT_EQ(cols->GetcountData(), 12u);
  auto* values = f.getVar(267, 1);
  ASSERT_TRUE(values);
  ASSERT_FALSE(values->makeDataList());
  EXPECT_EQ(values->GetcountData(), 12u * 8445u);
  auto* logs = f.getVar(257, 1);
  ASSERT_TRUE(logs);
  ASSERT_FALSE(logs->makeDataList());
  EXPECT_EQ(logs->GetcountData(), 24u * 28322u);
}

// The Komatsu file's text passes through classicTextToUtf8 before comparison with UTF-8.
TEST(ClassicFile, RealKomatsuPriFileAndItsCharacterSet) {
  tStanfordFile f;
  ASSERT_TRUE(f.readFromFile(dataDir / "pri_Komatsu_MaxiX_3_19_201908.pri"));
  auto* species = f.getVar(120, 1);
  ASSERT_TRUE(species);
  species->makeDataList();
  ASSERT_EQ(species->GetcountData(), 2u);
  EXPECT_EQ(classicTextToUtf8(species->getListStr(0)), "B\xC3\xB8g");
  auto* count = f.getVar(221, 1);
  ASSERT_TRUE(count);
  count->makeDataList();
  EXPECT_EQ(count->getListInt(0), 450);
  auto* contract = f.getVar(35, 1);
  ASSERT_TRUE(contract);
  contract->makeDataList();
  EXPECT_EQ(contract->getListStr(0), "56");
}

// In the stem excerpt every variable except the empty nr-0 pieces must make its list without
// error. The excerpt holds more than ten 272/2 records.
TEST(ClassicFile, RealStemFileExcerpt) {
  tStanfordFile f;
  ASSERT_TRUE(f.readFromFile(dataDir / "stm_JD_Timbermatic_01_21_14_20160208_excerpt.stm"));
  std::size_t stems = 0;
  for (const auto& v : f.vars) {
    if (v->nr == 272 && v->typ == 2) ++stems;
    if (v->nr == 0) continue;
    EXPECT_FALSE(v->makeDataList()) << v->nr << "/" << v->typ;
  }
  EXPECT_GT(stems, 10u);
  auto* type = f.getVar(1, 2);
  ASSERT_TRUE(type);
  type->makeDataList();
  EXPECT_EQ(type->getListStr(0), "STM");
}

// Input that is valid UTF-8 is kept. Otherwise each byte is taken as Latin-1, so "\xF6" becomes
// "\xC3\xB6". A lone lead byte and an encoded surrogate are both converted byte by byte.
TEST(ClassicText, Utf8KeptLatin1Converted) {
  EXPECT_EQ(classicTextToUtf8("Bj\xC3\xB6rk"), "Bj\xC3\xB6rk");
  EXPECT_EQ(classicTextToUtf8("Bj\xF6rk"), "Bj\xC3\xB6rk");
  EXPECT_EQ(classicTextToUtf8("\xC3"), "\xC3\x83");  // a truncated sequence is not UTF-8
  EXPECT_EQ(classicTextToUtf8("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xC2\x80");  // surrogate
}

}  // namespace
}  // namespace quorvik
