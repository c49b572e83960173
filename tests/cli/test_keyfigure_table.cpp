// The key-figure table of the report follows the table's check boxes as the
// window's grid does: species shares, retention objects per hectare or in
// all, set with --set.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "run_process.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using testing::runProcess;

std::vector<std::vector<std::string>> tableOf(const std::string& json, const char* view) {
  rapidjson::Document d;
  d.Parse(json.c_str());
  std::vector<std::vector<std::string>> rows;
  if (d.HasParseError()) return rows;
  for (const auto& row : d["keyFigures"][view]["table"].GetArray()) {
    rows.emplace_back();
    for (const auto& cell : row.GetArray()) rows.back().emplace_back(cell.GetString());
  }
  return rows;
}

TEST(KeyFigureTable, TheReportsTableFollowsTheTablesCheckBoxes) {
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("quorvik-keytable-" + std::to_string(rd()));
  ASSERT_EQ(runProcess(STANDSIM_EXE, {"--seed", "1", "--stems", "3000", "--quiet", "--out", (dir / "sim").string()}).status, 0);
  auto analyse = [&](const std::vector<std::string>& set) {
    // a fresh copy each time: the processor renames what it has processed
    const fs::path copy = dir / ("run" + std::to_string(rd()));
    fs::copy(dir / "sim", copy);
    std::vector<std::string> args{"analyse", "--quiet", "--json", "-"};
    for (const auto& s : set) args.insert(args.end(), {"--set", s});
    for (const auto& e : fs::directory_iterator(copy))
      if (e.path().extension() == ".hpr") args.push_back(e.path().string());
    auto r = runProcess(QUORVIK_EXE, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const auto plain = tableOf(analyse({}), "removal");
  const auto shares = tableOf(analyse({"CBTrslAndel=true"}), "removal");
  const auto retention = tableOf(analyse({"CBHansynTabell=true"}), "removal");
  const auto retentionAll = tableOf(analyse({"CBHansynTabell=true", "CBHansynTabellHa=false"}), "removal");
  ASSERT_EQ(plain.size(), 12u);
  ASSERT_EQ(shares.size(), 12u);
  EXPECT_EQ(plain[1][0], "Grundyta Uttag (m2/ha)");
  // species columns as shares of all species; the total column stays
  EXPECT_EQ(shares[1][1], plain[1][1]);
  EXPECT_NE(shares[1][2], plain[1][2]);
  // the retention objects instead, per hectare and in all
  ASSERT_EQ(retention.size(), 12u);
  EXPECT_EQ(retention[1][0], "Antal högstubbar (st/ha)");
  EXPECT_NE(retentionAll[1][0], retention[1][0]);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace quorvik
