// The same seed and options give byte-identical files; another seed another
// object. The output folder is the only place written.
#include "simtest.h"

namespace standsim::test {
namespace {

std::map<std::string, std::string> runInto(const SimOptions& o, const TempDir& dir) {
  Written w;
  writeAndRead(o, dir, &w);
  return w.text;
}

TEST(StandsimDeterminism, SameSeedGivesIdenticalBytesAndAnotherSeedDiffers) {
  SimOptions o = smallRun(41, 250);
  o.files = 2;
  o.missingPositions = 5;
  o.duplicates = 3;
  o.washed = true;
  TempDir a("a"), b("b"), c("c");
  auto first = runInto(o, a);
  auto second = runInto(o, b);
  ASSERT_EQ(first.size(), 4u);  // two files, the washed file and truth.json
  for (const auto& [name, text] : first) {
    ASSERT_TRUE(second.count(name)) << name;
    EXPECT_TRUE(second[name] == text) << name << " differs between two runs";
  }
  o.seed = 42;
  auto other = runInto(o, c);
  EXPECT_FALSE(other["truth.json"] == first["truth.json"]);
}

TEST(StandsimDeterminism, FaultOptionsLeaveTheStandUnchanged) {
  // faults and file layout draw from their own random streams
  SimOptions o = smallRun(43, 200);
  SimResult plain = simulate(o);
  o.felled = 5;
  o.files = 3;
  SimResult faulty = simulate(o);
  ASSERT_EQ(plain.stems.size(), faulty.stems.size());
  for (std::size_t i = 0; i < plain.stems.size(); ++i) {
    EXPECT_EQ(plain.stems[i].key, faulty.stems[i].key);
    EXPECT_EQ(plain.stems[i].tree, faulty.stems[i].tree);
  }
}

TEST(StandsimOutput, FolderWithEarlierFilesIsReplacedOnlyWhenAsked) {
  TempDir dir("out");
  SimResult r = simulate(smallRun(44, 80));
  std::string error;
  ASSERT_FALSE(writeOutput(r, dir.path(), false, &error).empty()) << error;
  // a file of the user's that is not ours stays
  { std::ofstream(dir.path() / "notes.txt") << "keep"; }
  EXPECT_TRUE(writeOutput(r, dir.path(), false, &error).empty());
  EXPECT_NE(error.find("--overwrite"), std::string::npos);
  error.clear();
  std::ofstream(dir.path() / "stale.hpr") << "<old/>";
  auto names = writeOutput(r, dir.path(), true, &error);
  ASSERT_FALSE(names.empty()) << error;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "stale.hpr"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "notes.txt"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, names.size() + 1);
}

}  // namespace
}  // namespace standsim::test
