// What a delivered file's texts do to the names and cells the command
// writes: a contract number of hundreds of characters still gives every
// export, under names the file system takes.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "cli.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder with a random suffix; the destructor removes it and all
// its contents, and passes an error_code so a failed removal does not throw.
struct Scratch {
  fs::path path;
  Scratch() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("quorvik-outputs-" + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A real file whose object carries the given contract number.
fs::path withContract(const fs::path& folder, const std::string& name, const std::string& contract) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file((fs::path(QUORVIK_TEST_DATA) / "hpr" / "HPR_V0303_MaxiXplorer_0324_20220424.hpr").c_str()));
  // local-name() matches the element whatever namespace prefix the file uses.
  pugi::xml_node object = doc.select_node("//*[local-name()='ObjectDefinition']").node();
  EXPECT_TRUE(object);
  pugi::xml_node c = object.select_node("*[local-name()='ContractNumber']").node();
  // A file without a ContractNumber element gets one appended, so the contract is always set.
  if (!c) c = object.append_child("ContractNumber");
  c.text().set(contract.c_str());
  const fs::path p = folder / name;
  EXPECT_TRUE(doc.save_file(p.c_str()));
  return p;
}

TEST(HostileOutputs, AContractNumberOfHundredsOfCharactersStillGivesEveryExport) {
  Scratch s;
  // Two contract numbers of 231 characters that share their first 230 and differ only in the last
  // one.
  const std::string longA = std::string(230, 'A') + "1", longB = std::string(230, 'A') + "2";
  std::set<std::string> names;
  for (const auto& contract : {longA, longB}) {
    // The input file and export folder are named after that last character ("1" or "2"), so the
    // two runs never write into each other's outputs.
    const fs::path file = withContract(s.path, contract.substr(contract.size() - 1) + ".hpr", contract);
    const fs::path out = s.path / ("export" + contract.substr(contract.size() - 1));
    std::ostringstream o, e;
    const int status =
        cli::run({"analyse", "--no-stem-correction", "--quiet", "--export", out.string(), file.string()}, o, e, false);
    EXPECT_EQ(status, 0) << e.str();
    EXPECT_EQ(e.str().find("too long"), std::string::npos) << e.str();
    std::size_t files = 0;
    for (auto& entry : fs::recursive_directory_iterator(out)) {
      // Every entry must have a name of at most 100 characters, folders included.
      EXPECT_LE(entry.path().filename().string().size(), 100u) << entry.path();
      if (entry.is_regular_file()) ++files;
      if (entry.path().extension() == ".xml") names.insert(entry.path().filename().string());
    }
    EXPECT_GE(files, 5u);
  }
  // The .xml names from both exports are gathered in one set, so exactly two distinct names means
  // neither contract's export took the other's name.
  EXPECT_EQ(names.size(), 2u) << "two contracts that differ only past the cut keep apart";
}

}  // namespace
}  // namespace quorvik
