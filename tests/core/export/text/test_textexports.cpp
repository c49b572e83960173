// The three tab-separated text exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "export/text/textexports.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

TypeDefs::TStem positioned(std::int64_t key, int x) {
  TypeDefs::TStem s;
  s.stemKey = key;
  s.trslFS = 2;
  s.dbh = 231;
  s.harvDate = "2024-05-08T10:11:12";
  s.stemCoord.RT90X = x;
  s.stemCoord.RT90Y = x ? 500100 : 0;
  s.bioAdapt = 2;
  s.stemCoord.craneAngle = 350;
  s.stemCoord.craneAngleLastLog = 12;
  s.stemCoord.calcMachineDir = 271;
  return s;
}

TEST(TextExports, StemLinesByColumnChoice) {
  testing::LanguageScope sv(langSwedish);
  TStemTextColumns all;
  all.cbInklBio = true;
  const std::string full = stemTextFile({positioned(7, 6700000), positioned(8, 0)}, all);
  EXPECT_EQ(full,
            "StemKey\tTrädslag\tDBH (mm)\tAvverkningstidpunkt\tSWEREF99X (m)\tSWEREF99Y (m)\tBioanpassad\t"
            "Kranvinkel (fällning)\tKranvinkel (sista kap)\tMaskinriktning\r\n"
            "7\tGran\t231\t2024-05-08T10:11:12\t6700000\t500100\tJa\t350\t12\t271\r\n"
            "8\tGran\t231\t2024-05-08T10:11:12\t\t\tJa\t350\t12\t271\r\n");
  // Key and coordinates only: a stem without position is its key alone.
  TStemTextColumns few{false, false, false, true, false, false, false, false};
  EXPECT_EQ(stemTextFile({positioned(8, 0), positioned(9, 6700001)}, few),
            "StemKey\tSWEREF99X (m)\tSWEREF99Y (m)\r\n8\r\n9\t6700001\t500100\r\n");
  testing::LanguageScope en(langEnglish);
  EXPECT_EQ(stemTextFile({}, TStemTextColumns{}).rfind("StemKey\tSpecies\tDBH (mm)\tHarvesting tme\tSWEREF99X", 0), 0u);
}

TEST(TextExports, InventoryAndLogLines) {
  testing::LanguageScope sv(langSwedish);
  std::vector<TypeDefs::TInvTrsl> species = {{"Furu", 1}};
  std::vector<TypeDefs::TInvTrad> trees = {{0, 38, 0.125, 12.5}, {0, 415, 0, 0}};
  EXPECT_EQ(inventoryTextFile(trees, species, {}, "(m3fub)"),
            "Trädslag\tDBH (mm)\tSkattad volym (m3fub)\tSkattad höjd (m)\r\nFuru\t38\t0.125\t12.5\r\nFuru\t415\t0\t0\r\n");

  TypeDefs::TStem s = positioned(7, 6700000);
  s.stemCoord.kranRT90X = 6700005, s.stemCoord.kranRT90Y = 500103;
  s.log = {{0.11, 0.1, 210, 190, 430}, {0.0625, 0.05, 150, 140, 370}, {0.02, 0.018, 90, 85, 300}};
  testing::LanguageScope en(langEnglish);  // the log file's species name stays Swedish
  const std::string logs = logTextFile({s}, "V123");
  std::istringstream in(logs);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "vo\tStemKey\tTrslgNr\tTrslgNamn\tstemCoord.RT90X\tstemCoord.RT90Y\tkranRT90X\tkranRT90Y\t"
                      "LogKey\tm3sob\tm3sub\tdiamTopOb\tdiamTopUb\tLogLength\r");
  EXPECT_EQ(lines[1], "V123\t7\t2\tGran\t6700000\t500100\t6700005\t500103\t1\t0.11\t0.1\t210\t190\t430\r");
  EXPECT_NE(lines[2].find("\t2\t0.0625\t0.05\t"), std::string::npos);
  EXPECT_NE(lines[3].find("\t3\t0.02\t0.018\t"), std::string::npos);
}

// A contract number from a delivered file that a spreadsheet would run as a
// formula is written as text (a leading apostrophe); numbers stay numbers,
// and a tab or line break inside a field never shifts the columns.
TEST(TextExports, AFieldAFormulaWouldBeReadFromIsWrittenAsText) {
  TypeDefs::TStem s = positioned(7, 6700000);
  s.log = {{0.11, 0.1, 210, 190, 430}};
  s.stemCoord.kranRT90X = -12;
  struct Case {
    const char* vo;
    const char* written;
  } cases[] = {
      {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
      {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\t=1", "'=1"},  // the tab is dropped first; what is left still looks like a formula
      {"V\t12\r\n3", "V123"},
      {"V123", "V123"},
  };
  for (const auto& c : cases) {
    std::istringstream in(logTextFile({s}, c.vo));
    std::string header, line;
    std::getline(in, header);
    std::getline(in, line);
    EXPECT_EQ(line.substr(0, line.find('\t')), c.written) << c.vo;
    EXPECT_NE(line.find("\t-12\t"), std::string::npos) << "a negative number stays a number: " << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 13) << c.vo;
  }
}

TEST(TextExports, WrittenThroughTemporaryFileUnderACleanName) {
  testing::TempDir dir;
  auto p = writeTextExport(dir.path, "../up/name", "a\r\n");
  EXPECT_EQ(p.parent_path(), dir.path);
  EXPECT_EQ(p.filename().string(), "__up_name.txt");
  EXPECT_EQ(writeTextExport(dir.path, "  ", "b").filename().string(), "test.txt");
  // Only the two exports are left: no temporary files.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path)) ++files;
  EXPECT_EQ(files, 2);
  // A folder that does not exist: an error naming the file, nothing written.
  EXPECT_THROW(writeTextExport(dir.path / "missing", "x", "c"), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "missing"));
}

TEST(TextExports, WorkspaceButtonsReportFailureAndKeepTheOldFile) {
  testing::WorkspaceFixture fx;
  auto w = fx.workspace();
  testing::TempDir dir;
  w->stems = {positioned(1, 6700000)};
  w->texts.lblEdHprName = "";
  auto p = w->btnExporteraHprClick(dir.path);
  EXPECT_EQ(p, dir.path / "test.txt");
  EXPECT_TRUE(w->Label17Visible);
  EXPECT_EQ(w->texts.lblEdHprName, "test");
  // A name taken by a folder cannot be written: the message, no "Klar!".
  std::filesystem::create_directory(dir.path / "blocked.txt");
  w->LblEdStockDataTextName = "blocked";
  EXPECT_TRUE(w->BtnExporteraStockDataClick(dir.path).empty());
  EXPECT_FALSE(w->Label49Visible);
  ASSERT_FALSE(w->messages.empty());
  EXPECT_NE(w->messages.back().find("Kunde inte exportera textfil"), std::string::npos);
}

}  // namespace
}  // namespace quorvik
