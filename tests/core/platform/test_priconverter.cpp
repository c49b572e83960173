// The pri converter: real classic production files become hpr documents
// with the stems, positions, logs and volumes of the file; broken or foreign
// files give the reason and write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harvest/classicfile.h"
#include "harvest/hprreader.h"
#include "platform/priconverter.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using typedefsReadHpr::THprData;

// The fixtures live in the classic folder under the test-data root given by QUORVIK_TEST_DATA, and
// both real production files are read from there.
const fs::path classicDir = fs::path(QUORVIK_TEST_DATA) / "classic";
const fs::path jdPri = classicDir / "pri_JD_Timbermatic_2_1_18_20190401.pri";
const fs::path komatsuPri = classicDir / "pri_Komatsu_MaxiX_3_19_201908.pri";

// Reads the whole file in binary mode, so the bytes come back exactly as stored and line endings
// are not translated; the broken-file cases below are cut and patched from this text.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(PriConverter, JohnDeereFileKeepsStemsPositionsAndLogs) {
  tStanfordFile f;
  ASSERT_TRUE(f.readFromFile(jdPri));
  THprData d;
  const FileResult converted = priToHprData(f, d);
  ASSERT_TRUE(converted) << converted.reason;
  std::size_t single = 0, multi = 0, logs = 0;
  double sob = 0;
  for (const auto& s : d.stem) {
    (s.mth ? multi : single)++;
    logs += s.log.size();
    for (const auto& l : s.log) sob += l.m3sob;
  }
  // Each expected count is the value of the file variable named in its comment, so the converter
  // must keep every stem and log and drop none.
  EXPECT_EQ(single, 8445u);  // 221/1
  EXPECT_EQ(multi, 2u);      // the two rows of 267/2, one bunch of two
  EXPECT_EQ(logs, 28322u);   // 290/1
  const auto& s = d.stem.front();
  EXPECT_EQ(s.stemNo, 1);
  EXPECT_EQ(d.spGrDef[s.trsl].spGrName, "GRAN");
  EXPECT_EQ(d.spGrDef[s.trsl].spGrInfo, "2");
  EXPECT_EQ(s.dbh, 201);
  EXPECT_DOUBLE_EQ(s.Lat, 59.27255);
  EXPECT_DOUBLE_EQ(s.Long, 9.53869);
  EXPECT_EQ(s.Alt, 121);
  // Asserted rather than expected, because the checks below index log[3].
  ASSERT_GE(s.log.size(), 4u);
  EXPECT_EQ(s.log[0].logLength, 22);
  EXPECT_DOUBLE_EQ(s.log[0].m3sob, 0.008);
  EXPECT_DOUBLE_EQ(s.log[0].m3sub, 0.007);
  EXPECT_EQ(s.log[0].diamTopOb, 220);
  EXPECT_EQ(s.log[0].prodKey, 15);
  EXPECT_DOUBLE_EQ(s.log[3].m3sob, 0.1);
  // Index 8445 lies just past the 8445 single stems, where the bunch of two multi-tree stems is
  // expected.
  EXPECT_EQ(d.stem[8445].NoMTHStems, 2);
  EXPECT_EQ(d.objDef.at(0).objName, "Gisaas 6, Cliv 2, Cliv126, Matens vesen, Gisaas 4");
  EXPECT_EQ(d.objDef.at(0).startDate, "2019-04-01");
  EXPECT_EQ(d.creationDate, "2019-06-05T09:33:56");
  EXPECT_EQ(d.machineManufacturer, "John Deere");
  // There are 24 product definitions: the file's own list plus the unclassified product for logs
  // with product 0.
  EXPECT_EQ(d.prodDef.size(), 24u);  // 121/1 and the unclassified product of logs with product 0
  std::vector<std::string> codes;
  for (const auto& g : d.spGrDef) codes.push_back(g.spGrInfo);
  // LAUV and ANDRE both get code 3, so one code can appear under two species groups.
  EXPECT_EQ(codes, (std::vector<std::string>{"1", "2", "3", "3"}));  // FURU GRAN LAUV ANDRE
}

TEST(PriConverter, KomatsuFileWithoutPositionsAndWithTenThousandthVolumes) {
  tStanfordFile f;
  ASSERT_TRUE(f.readFromFile(komatsuPri));
  THprData d;
  const FileResult converted = priToHprData(f, d);
  ASSERT_TRUE(converted) << converted.reason;
  ASSERT_EQ(d.stem.size(), 450u);
  for (const auto& s : d.stem) {
    EXPECT_EQ(s.Lat, 0);
    EXPECT_EQ(s.Long, 0);
  }
  const auto& s = d.stem.front();
  EXPECT_EQ(s.stemNo, 374);
  ASSERT_EQ(s.log.size(), 3u);
  EXPECT_DOUBLE_EQ(s.log[0].m3sob, 0.0988);
  EXPECT_EQ(s.log[0].diamButtOb, 257);
  // The key is taken through the file's 121/6 table for product 2 and is not the product number
  // itself.
  EXPECT_EQ(s.log[0].prodKey, 21844);  // product 2 through 121/6
  EXPECT_EQ(d.stem[1].log[0].prodKey, 0);  // product 0: unclassified
  EXPECT_EQ(d.spGrDef[0].spGrName, "B\xC3\xB8g");
  EXPECT_EQ(d.objDef.at(0).objContractNo, "56");
}

// Convert writes the hpr document beside the pri file under the same base name, and reading it
// back proves the output parses.
TEST(PriConverter, ConvertWritesBesideThePriFileAndReadsBack) {
  testing::TempDir dir;
  auto pri = dir.copy(komatsuPri);
  ClassicPriConverter converter;
  ConvertResult r = converter.Convert(pri);
  ASSERT_TRUE(r.success()) << r.result.reason;
  EXPECT_EQ(r.hprPath, dir.path / "pri_Komatsu_MaxiX_3_19_201908.hpr");
  THprData back;
  const FileResult read = readHprFile(back, r.hprPath);
  ASSERT_TRUE(read) << read.reason;
  EXPECT_EQ(back.stem.size(), 450u);
  EXPECT_EQ(back.stem[0].log.size(), 3u);
  // a second conversion would overwrite the hpr file: refused, file untouched
  std::string before = slurp(r.hprPath);
  ConvertResult again = converter.Convert(pri);
  EXPECT_EQ(again.result.status, FileStatus::Exists);
  EXPECT_NE(again.result.reason.find("already exists"), std::string::npos) << again.result.reason;
  EXPECT_EQ(slurp(r.hprPath), before);
}

TEST(PriConverter, ForeignBrokenAndTruncatedFilesWriteNothing) {
  std::string jd = slurp(jdPri);
  // The text stops 5000 bytes after the start of the log table, so the file ends partway through
  // that table.
  std::string cutInLogs = jd.substr(0, jd.find("~257 1") + 5000);
  std::string badNumber = jd;
  // Exactly the 11 characters of the stem count are replaced, so every offset stays the same and
  // only a non-digit is added.
  badNumber.replace(badNumber.find("~221 1 8445"), 11, "~221 1 84x5");
  std::string stemTableCut = jd;
  {
    // The next '~' marks the start of the following variable, so erasing the 7 bytes before it
    // shortens the stem table without touching its header.
    auto at = stemTableCut.find("~267 1 ");
    auto end = stemTableCut.find('~', at + 1);
    stemTableCut.erase(end - 7, 7);  // the last few values of the stem table
  }
  struct Case {
    const char* name;
    std::string content;
    const char* reason;
  } cases[] = {
      {"stem file", slurp(classicDir / "stm_JD_Timbermatic_01_21_14_20160208_excerpt.stm"), "STM"},
      {"not classic", "<?xml version=\"1.0\"?><HarvestedProduction/>", "not a production file"},
      {"empty", "", "not a production file"},
      {"cut in the log table", cutInLogs, "truncated"},
      {"bad number", badNumber, "221/1"},
      {"stem table cut", stemTableCut, "267/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    auto pri = dir.write("x.pri", c.content);
    ConvertResult r = ClassicPriConverter().Convert(pri);
    EXPECT_EQ(r.result.status, FileStatus::Malformed);
    EXPECT_NE(r.result.reason.find(c.reason), std::string::npos) << r.result.reason;
    EXPECT_FALSE(fs::exists(dir.path / "x.hpr"));
    std::size_t files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path)) ++files;
    // Only x.pri may remain in the folder, which rules out both an hpr file and any leftover
    // temporary file.
    EXPECT_EQ(files, 1u);  // no temporary file left either
    // A file that reads as classic text fails in its conversion: malformed,
    // and the message is the file's name and the conversion's reason.
    tStanfordFile f;
    // Text that readFromText rejects never reaches priToHprData, so the check that Convert's
    // reason equals the conversion's reason applies only to text that reads.
    try {
      f.readFromText(c.content);
    } catch (const std::exception&) {
      continue;  // refused before it is converted
    }
    THprData d;
    const FileResult converted = priToHprData(f, d);
    EXPECT_EQ(converted.status, FileStatus::Malformed);
    // Convert's reason must be the conversion's own reason with the file name and ": " in front.
    EXPECT_EQ(r.result.reason, "x.pri: " + converted.reason);
  }
}

// Names in several languages and letter cases, some as UTF-8 bytes, map to one code each; the
// empty name gets 3, the same code as LAUV and EG.
TEST(PriConverter, SpeciesNamesToCodes) {
  const std::pair<const char*, const char*> cases[] = {
      {"FURU", "1"}, {"Tall", "1"}, {"M\xC3\xA4nty", "1"}, {"GRAN", "2"}, {"Kuusi", "2"}, {"Bj\xC3\xB6rk", "4"},
      {"bj\xC3\xB8rk", "4"}, {"Contorta", "M"}, {"LAUV", "3"}, {"EG", "3"}, {"", "3"},
  };
  for (auto [name, code] : cases) EXPECT_EQ(speciesCodeOfName(name), code) << name;
}

}  // namespace
}  // namespace quorvik
