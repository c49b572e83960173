// The quorvik command's contract: usage, exit status, messages and the report.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>

#include "run_process.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using testing::runProcess;

struct Scratch {
  fs::path path;
  Scratch() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("quorvik-cli-" + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path copyReal(const std::string& name) const {
    auto to = path / name;
    fs::copy_file(fs::path(QUORVIK_TEST_DATA) / "hpr" / name, to);
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
    return to;
  }
};

TEST(Command, HelpVersionAndBadUsage) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* inOut;
    const char* inErr;
  };
  const Case cases[] = {
      {{"--help"}, 0, "quorvik analyse", ""},
      {{"--version"}, 0, "quorvik ", ""},
      {{}, 2, "", "usage:"},
      {{"frobnicate"}, 2, "", "unknown command"},
      {{"analyse"}, 2, "", "no file given"},
      {{"analyse", "--bogus", "x.hpr"}, 2, "", "unknown option: --bogus"},
      {{"analyse", "--set", "noSuchControl=1", "x.hpr"}, 2, "", "unknown control: noSuchControl"},
      {{"analyse", "--set", "TrackBar2=many", "x.hpr"}, 2, "", "invalid value for TrackBar2"},
      {{"analyse", "--set", "novalue", "x.hpr"}, 2, "", "NAME=VALUE"},
      {{"analyse", "--lang", "de", "x.hpr"}, 2, "", "unknown language"},
      {{"analyse", "--crs", "wgs84", "x.hpr"}, 2, "", "unknown reference system"},
      {{"analyse", "--json"}, 2, "", "--json needs a value"},
  };
  for (const auto& c : cases) {
    auto r = runProcess(QUORVIK_EXE, c.args);
    std::string what = c.args.empty() ? "(none)" : c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_NE(r.out.find(c.inOut), std::string::npos) << what << ": " << r.out;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << what << ": " << r.err;
    if (c.status == 2 && !c.args.empty() && c.args[0] == "analyse") {
      EXPECT_NE(r.err.find("usage:"), std::string::npos) << what;
    }
  }
}

TEST(Command, ReportHoldsTheObjectAndTheMessages) {
  Scratch s;
  auto file = s.copyReal("HPR_V0201_MaxiXplorer_0310_20170309.hpr");
  auto json = s.path / "report.json";
  auto r = runProcess(QUORVIK_EXE, {"analyse", "--lang", "en", "--json", json.string(), file.string()});
  rapidjson::Document doc;
  std::string text = testing::slurp(json);
  ASSERT_FALSE(doc.Parse(text.c_str()).HasParseError()) << text;
  EXPECT_EQ(doc["version"].GetInt(), 1);
  const auto& o = doc["object"];
  EXPECT_STREQ(o["caption"].GetString(), "VO86_2017-03-09");
  EXPECT_STREQ(o["contractNumbers"][0].GetString(), "86");
  EXPECT_STREQ(o["datumStr"].GetString(), "2017-03-09");
  EXPECT_STREQ(o["Manufacturer"].GetString(), "Komatsu");
  EXPECT_FALSE(o["dasa140"].GetBool());
  EXPECT_STREQ(o["crs"].GetString(), "SWEREF99");
  EXPECT_EQ(o["languageCode"].GetInt(), 2);
  ASSERT_TRUE(doc["messages"].IsArray());
  // every message of the opening also stands on standard error, one line each
  for (const auto& m : doc["messages"].GetArray()) {
    std::string line = m.GetString();
    for (char& ch : line)
      if (ch == '\r' || ch == '\n') ch = ' ';
    EXPECT_NE(r.err.find(line), std::string::npos) << line;
  }
  // processed by the stem-correction processor and renamed as such
  EXPECT_TRUE(o["Kestrom"].GetBool());
  EXPECT_NE(std::string(doc["log"].GetString()).find("HPR_V0201_MaxiXplorer_0310_20170309_Kestrom.hpr:"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::exists(s.path / "HPR_V0201_MaxiXplorer_0310_20170309_Kestrom.hpr"));
  EXPECT_NE(r.out.find("object: VO86_2017-03-09"), std::string::npos) << r.out;
}

TEST(Command, WithoutStemCorrectionTheFileIsLeftAsItIs) {
  Scratch s;
  auto file = s.copyReal("HPR_V0201_MaxiXplorer_0310_20170309.hpr");
  std::string before = testing::slurp(file);
  auto r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--no-stem-correction", "--json", "-", file.string()});
  rapidjson::Document doc;
  ASSERT_FALSE(doc.Parse(r.out.c_str()).HasParseError()) << r.out;
  EXPECT_FALSE(doc["object"]["Kestrom"].GetBool());
  EXPECT_EQ(testing::slurp(file), before);
}

TEST(Command, UnreadableFilesAreNamedAndTheObjectFails) {
  Scratch s;
  auto bad = s.path / "bad.hpr";
  std::ofstream(bad) << "not xml";
  auto r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--json", "-", bad.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Parsing of hpr went completely to hell! " + bad.string()), std::string::npos) << r.err;
  rapidjson::Document doc;
  ASSERT_FALSE(doc.Parse(r.out.c_str()).HasParseError()) << r.out;
  EXPECT_EQ(doc["object"]["files"].Size(), 0u);
}

TEST(Command, SettingsDocumentGivenOnTheCommandLine) {
  Scratch s;
  auto file = s.copyReal("HPR_V0201_MaxiXplorer_0310_20170309.hpr");
  auto r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--settings", (s.path / "none.xml").string(), file.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no settings document"), std::string::npos) << r.err;
  auto broken = s.path / "broken.xml";
  std::ofstream(broken) << "<BrenvoSettings><Area><MinPrognosisStemCount>many</MinPrognosisStemCount></Area>";
  r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--lang", "en", "--settings", broken.string(), file.string()});
  EXPECT_NE(r.err.find(broken.string()), std::string::npos) << r.err;  // named, defaults used
  EXPECT_EQ(testing::slurp(broken), "<BrenvoSettings><Area><MinPrognosisStemCount>many</MinPrognosisStemCount></Area>");
}

}  // namespace
}  // namespace quorvik

namespace quorvik {
namespace {

// The follow-up: the selection's controls by name, an inventory, the report's
// three parts and the three text files of the export.
TEST(Command, InventorySelectionAndTextExports) {
  Scratch s;
  auto file = s.copyReal("HPR_V0303_MaxiXplorer_0324_20220424.hpr");
  std::ofstream(s.path / "a.inv", std::ios::binary) << "120 1 \nTall\nGran~120 3 1 2~652 1 1 2 1~653 1 150 230 300~";
  std::ofstream(s.path / "bad.inv", std::ios::binary) << "120 1 \nTall~120 3 1~652 1 3~653 1 150~";
  auto json = s.path / "report.json";
  auto out = s.path / "out";
  auto r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--json", json.string(), "--export", out.string(), "--set",
                                    "rbKranvinkel=true", "--set", "edKranvinkel=20", "--inventory",
                                    (s.path / "a.inv").string(), file.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  rapidjson::Document doc;
  std::string text = testing::slurp(json);
  ASSERT_FALSE(doc.Parse(text.c_str()).HasParseError()) << text;
  EXPECT_TRUE(doc["functions"]["medelvolArr"]["built"].GetBool());
  EXPECT_EQ(doc["functions"]["medelvolArr"]["inUse"].Size(), 21u);
  EXPECT_EQ(doc["inventory"]["trees"].GetInt(), 3);
  EXPECT_EQ(doc["selection"]["blocks"]["after"][0]["stems"].GetDouble(), 3);
  EXPECT_LT(doc["selection"]["selected"].GetInt(), doc["stems"]["accepted"].GetInt());
  const std::string caption = doc["object"]["caption"].GetString();
  for (const std::string& name : {caption + ".txt", caption + "_inv.txt", caption + "_logs.txt"})
    EXPECT_TRUE(fs::exists(out / name)) << name;
  EXPECT_EQ(testing::slurp(out / (caption + "_inv.txt")).substr(0, 9), "Trädslag");

  // A bad inventory file: its name and variable on standard error, exit 1, nothing imported.
  r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--json", json.string(), "--inventory",
                               (s.path / "bad.inv").string(), (s.path / (fs::path(file).stem().string() + "_Kestrom.hpr")).string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.inv"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("652/1"), std::string::npos) << r.err;
  text = testing::slurp(json);
  ASSERT_FALSE(doc.Parse(text.c_str()).HasParseError());
  EXPECT_EQ(doc["inventory"]["trees"].GetInt(), 0);
}

}  // namespace
}  // namespace quorvik
