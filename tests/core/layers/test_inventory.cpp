// The post-harvest inventory: reading and checking inventory files, species
// matching, volumes from the class functions, the tables and the grids' copy commands.
#include <gtest/gtest.h>

#include "layers/inventoryfile.h"
#include "core/workspace_fixture.h"

namespace quorvik {
namespace {

// Records are separated by "~": the 120/1 record lists the species names one per line, 120/3 gives
// their codes (1, 2, 4), 652/1 each tree's species code and 653/1 each tree's diameter, in the
// same order.
const char* goodInventory = "1 2 \nINV~120 1 \nTall\r\nGran\r\nBjörk~120 3 1 2 4~652 1 1 2 4 1~653 1 38 415 120 200~\n";

// With codes 1, 2 and 4, indexOfCode maps code 4 to name 2 and leaves the unused codes 0 and 3 at
// -1, so tree 1 (code 2) gets index 1 and tree 2 (code 4) gets index 2.
TEST(InventoryFile, ReadsSpeciesAndTrees) {
  auto r = readInventoryText(goodInventory, nullptr);
  ASSERT_EQ(r.failure, "");
  ASSERT_TRUE(r.species);
  ASSERT_EQ(r.species->names.size(), 3u);
  EXPECT_EQ(r.species->names[0].trslNamn, "Tall");  // the carriage return is not part of the name
  EXPECT_EQ(r.species->names[2].trslNamn, "Björk");
  EXPECT_EQ(r.species->names[2].fsSpIndex, 3);
  EXPECT_EQ(r.species->indexOfCode, (std::vector<int>{-1, 0, 1, -1, 2}));
  ASSERT_EQ(r.trees.size(), 4u);
  EXPECT_EQ(r.trees[1].dbh, 415);
  EXPECT_EQ(r.trees[1].invTrslIndex, 1);
  EXPECT_EQ(r.trees[2].invTrslIndex, 2);
}

// Each text breaks one rule, and the reader must name the record or the type/subtype at fault and
// keep no trees from a partial read.
TEST(InventoryFile, BadInputNamesTheVariableAndGivesNothing) {
  const struct {
    const char* what;
    const char* text;
    const char* variable;
  } cases[] = {
      {"broken record", "120 1 \nTall~120 3 1~abc def~652 1 1~653 1 100~", "record 3"},
      {"unknown type", "120 1 \nTall~120 3 1~652 1 1~653 2 100~", "653/2"},
      {"count mismatch of the trees", "120 1 \nTall~120 3 1~652 1 1 1~653 1 100~", "652/1"},
      {"count mismatch of the species", "120 1 \nTall\nGran~120 3 1~652 1 1~653 1 100~", "120/3"},
      {"non-numeric diameter", "120 1 \nTall~120 3 1~652 1 1 1~653 1 100 1o0~", "653/1"},
      {"value followed by a carriage return", "120 1 \nTall~120 3 1~652 1 1 1~653 1 123 245\r\n310~", "653/1"},
      {"non-numeric species code", "120 1 \nTall~120 3 x~652 1 1~653 1 100~", "120/3"},
      {"species code not named", "120 1 \nTall~120 3 1~652 1 1 7~653 1 100 120~", "652/1"},
      {"no species table at all", "652 1 1~653 1 100~", "652/1"},
      {"negative diameter", "120 1 \nTall~120 3 1~652 1 1~653 1 -5~", "653/1"},
  };
  for (const auto& c : cases) {
    auto r = readInventoryText(c.text, nullptr);
    EXPECT_NE(r.failure, "") << c.what;
    EXPECT_EQ(r.variable, c.variable) << c.what << ": " << r.failure;
    EXPECT_TRUE(r.trees.empty()) << c.what;
  }
}

// Matching ignores case and takes some shortened or extended names ("Tal", "Granar"), but "ta"
// falls to class 4, not 1, and anything unmatched, the empty name included, falls to class 5.
TEST(InventoryFile, SpeciesMatching) {
  const struct {
    const char* name;
    int cls;
  } cases[] = {{"tall", 1},     {"TALL", 1},          {"Gran", 2},        {"björk", 3},   {"BJÖRK", 3},
               {"Contorta", 4}, {"Contortatall", 4},  {"Barrträd", 5},    {"övrigt löv", 5}, {"", 5},
               {"Granar", 2},   {"Tal", 1}, {"ta", 4}};
  for (const auto& c : cases) EXPECT_EQ(matchSpeciesClass(c.name), c.cls) << c.name;
}

// Every test starts from the same volume and height functions, built from one entry for each k
// from 1 to 20, so the expected volumes can be read straight from medelvolArr and medelhojdArr.
struct InventoryWorkspace : ::testing::Test {
  testing::WorkspaceFixture fx;
  std::unique_ptr<TChildForm> w = fx.workspace();
  testing::TempDir dir;
  void SetUp() override {
    setLanguageCode(langSwedish);
    w->volEnhetStr = "(m3fub)";
    TClassSums sums;
    for (int k = 1; k <= 20; ++k) sums.add(20 * k + 5, 0.01 * k, 2.0 + k);
    buildFunctions(w->functions, sums, w->series, w->volEnhetStr);
  }
  // Builds the 652/1 and 653/1 records for n trees that share one code and diameter, e.g. trees(2,
  // 1, 38) gives "652 1 1 1~653 1 38 38~".
  std::string trees(int n, int code, int dbh) {
    std::string codes = "652 1", dbhs = "653 1";
    for (int i = 0; i < n; ++i) codes += " " + std::to_string(code), dbhs += " " + std::to_string(dbh);
    return codes + "~" + dbhs + "~";
  }
};

// File b has no table of its own with code 1, so its code 2 is looked up in a's table; diameter 38
// falls in column 1 of the functions and 415 in column 20.
TEST_F(InventoryWorkspace, ImportsTwoFilesWithTheFirstFilesSpecies) {
  auto a = dir.write("a.inv", "120 1 \nTall\nGran~120 3 1 2~" + trees(100, 1, 38));
  auto b = dir.write("b.inv", "120 1 \nGran~120 3 2~" + trees(150, 2, 415));
  w->btnImportInvClick({a, b});
  EXPECT_TRUE(w->messages.empty());
  ASSERT_EQ(w->inventory.invTradArr.size(), 250u);
  ASSERT_EQ(w->inventory.invTrslArr.size(), 2u);
  EXPECT_EQ(w->inventory.invTradArr[100].invTrslIndex, 1);  // code 2 of the first file's table
  EXPECT_DOUBLE_EQ(w->inventory.invTradArr[0].vol, w->functions.medelvolArr.rows[2][1]);
  EXPECT_DOUBLE_EQ(w->inventory.invTradArr[100].vol, w->functions.medelvolArr.rows[2][20]);
  EXPECT_DOUBLE_EQ(w->inventory.invTradArr[100].tradHojd, w->functions.medelhojdArr.rows[2][20]);
  EXPECT_EQ(w->inventory.invPath, dir.path.string() + "/");
  EXPECT_TRUE(w->inventory.BtnExporteraInvEnabled);
  EXPECT_EQ(w->inventory.CbInklVolInvCaption, "Volym (m3fub)*");
  EXPECT_EQ(w->inventory.vleTrslMatchn[1], (std::pair<std::string, std::string>{"Gran", "Gran"}));
  const auto& g = w->inventory.sgInventeringstrad;
  EXPECT_EQ(g.at(0, 2), "Tall");
  EXPECT_EQ(g.at(1, 0), "Antal stammar");
  EXPECT_EQ(g.at(1, 1), "250");
  EXPECT_EQ(g.at(1, 3), "150");
  EXPECT_EQ(g.at(2, 3), "30");  // 150 x 0.2
  EXPECT_EQ(g.at(3, 3), "0.2");
  const auto& v = w->inventory.sgVolymInventerade;
  EXPECT_EQ(v.at(2, 2), "100");
  EXPECT_EQ(v.at(2, 21), "150");
  EXPECT_EQ(v.at(2, 3), "");
  // The comparison's after column uses the matched classes.
  EXPECT_EQ(w->selection.sgSammanstallning.at(7, 2), "100");
  EXPECT_EQ(w->selection.sgSammanstallning.at(7, 3), "150");
  // Matching row 1 to another species moves its 150 trees from column 3 to column 4 of the
  // comparison.
  w->vleTrslMatchnSetEditText(1, "Björk");
  EXPECT_EQ(w->selection.sgSammanstallning.at(7, 3), "0");
  EXPECT_EQ(w->selection.sgSammanstallning.at(7, 4), "150");
  // An edited volume reaches the inventory trees.
  w->chartVolymFunkMouseDown("chartVolymFunk", 19);
  w->chartVolymFunkMouseUp("chartVolymFunk", 0.5);
  EXPECT_DOUBLE_EQ(w->inventory.invTradArr[100].vol, 0.5);
}

// Code 9 has no name in the file's table, so the 652/1 record is refused and the earlier import
// stays as it was.
TEST_F(InventoryWorkspace, BadFileIsReportedAndChangesNothing) {
  auto good = dir.write("good.inv", "120 1 \nTall~120 3 1~" + trees(3, 1, 100));
  w->btnImportInvClick({good});
  ASSERT_EQ(w->inventory.invTradArr.size(), 3u);
  const auto before = w->selection.sgSammanstallning.cells;
  auto bad = dir.write("bad.inv", "120 1 \nTall~120 3 1~652 1 1 9~653 1 100 200~");
  w->btnImportInvClick({bad});
  ASSERT_EQ(w->messages.size(), 1u);
  EXPECT_NE(w->messages[0].find("bad.inv"), std::string::npos);
  EXPECT_NE(w->messages[0].find("652/1"), std::string::npos);
  EXPECT_EQ(w->inventory.invTradArr.size(), 3u);
  EXPECT_EQ(w->selection.sgSammanstallning.cells, before);
  // With a good and a bad file, the good one is imported alone.
  w->btnImportInvClick({bad, good, dir.path / "missing.inv"});
  EXPECT_EQ(w->messages.size(), 3u);
  EXPECT_EQ(w->inventory.invTradArr.size(), 3u);
}

// Cells are tab-separated and the table is as wide as its widest row, so row 0 ends in an empty
// third cell; a whole table ends each row with "\r\n", a selection (columns 1 to 2, rows 0 to 1
// here) with "\r" alone.
TEST(GridCommands, CopyTableAndSelection) {
  TTextGrid g;
  g.set(0, 0, "a");
  g.set(0, 1, "b");
  g.set(1, 0, "c");
  g.set(1, 2, "0.125");
  EXPECT_EQ(TChildForm::miKopieraTabellClick(&g), "a\tb\t\r\nc\t\t0.125\r\n");
  EXPECT_EQ(TChildForm::MiKopieraMarkeringClick(&g, 1, 0, 2, 1), "b\t\r\t0.125\r");
  EXPECT_EQ(TChildForm::miKopieraTabellClick(nullptr), "");
}

}  // namespace
}  // namespace quorvik
