// The quorvik command's contract: usage, exit status, messages and the report.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/hpr_parts.h"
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
      {{"analyse", "--help"}, 0, "quorvik analyse", ""},
      {{"analyse", "-h", "x.hpr"}, 0, "quorvik analyse", ""},
      {{"analyse", "--export", "", "x.hpr"}, 2, "", "--export needs a name"},
      {{"analyse", "--json", "", "x.hpr"}, 2, "", "--json needs a name"},
      {{"analyse", "--map", "", "x.hpr"}, 2, "", "--map needs a name"},
  };
  for (const auto& c : cases) {
    auto r = runProcess(QUORVIK_EXE, c.args);
    std::string what = c.args.empty() ? "(none)" : c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_NE(r.out.find(c.inOut), std::string::npos) << what << ": " << r.out;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << what << ": " << r.err;
    EXPECT_EQ(r.err.find("unknown option: --help"), std::string::npos) << what;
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

// The steadier machine track: chosen with --set, the report says what it
// did; positions that jump by metres give strip roads much nearer the
// machine's real track, steady ones are left as they are.
TEST(Command, SteadierTrackIsReportedAndShortensJitteredStripRoads) {
  struct Case {
    std::vector<std::string> receiver;  // standsim's error options
    bool smoothed;
  } cases[] = {{{"--gps-sigma", "0.5"}, false}, {{"--gps-jitter", "4"}, true}};
  for (const auto& c : cases) {
    Scratch s;
    std::vector<std::string> sim{"--seed", "12", "--stems", "800", "--quiet", "--out", (s.path / "o").string()};
    sim.insert(sim.end(), c.receiver.begin(), c.receiver.end());
    ASSERT_EQ(runProcess(STANDSIM_EXE, sim).status, 0);
    std::vector<std::string> hpr;
    for (const auto& e : fs::directory_iterator(s.path / "o"))
      if (e.path().extension() == ".hpr") hpr.push_back(e.path().string());
    auto analyse = [&](bool on) {
      std::vector<std::string> args{"analyse", "--quiet", "--no-stem-correction", "--json", "-"};
      if (on) args.insert(args.end(), {"--set", "cbUtjamnaPositioner=true"});
      args.insert(args.end(), hpr.begin(), hpr.end());
      auto r = runProcess(QUORVIK_EXE, args);
      auto doc = std::make_unique<rapidjson::Document>();
      EXPECT_FALSE(doc->Parse(r.out.c_str()).HasParseError()) << r.out.substr(0, 200);
      return doc;
    };
    const auto off = analyse(false), on = analyse(true);
    EXPECT_FALSE((*off)["stems"].HasMember("smoothedTrack"));
    ASSERT_TRUE((*on)["stems"].HasMember("smoothedTrack"));
    const auto& t = (*on)["stems"]["smoothedTrack"];
    EXPECT_EQ(t["smoothed"].GetBool(), c.smoothed) << c.receiver[0] << " scatter " << t["scatter"].GetDouble();
    EXPECT_EQ(t["workingSpots"].GetInt() > 0, c.smoothed);
    EXPECT_NE(std::string((*on)["log"].GetString()).find("Maskinpositionerna"), std::string::npos);
    const double lengthOff = (*off)["stripRoads"]["stickvagslangd"].GetDouble();
    const double lengthOn = (*on)["stripRoads"]["stickvagslangd"].GetDouble();
    if (!c.smoothed) {
      EXPECT_EQ(lengthOn, lengthOff);
      continue;
    }
    // the simulated track: its strip roads and the turns between them
    rapidjson::Document truth;
    const std::string text = testing::slurp(s.path / "o" / "truth.json");
    ASSERT_FALSE(truth.Parse(text.c_str()).HasParseError());
    double driven = 0;
    for (const auto& line : truth["strip_roads"]["lines"].GetArray())
      driven += std::hypot(line[1][0].GetDouble() - line[0][0].GetDouble(),
                           line[1][1].GetDouble() - line[0][1].GetDouble());
    EXPECT_LT(std::abs(lengthOn - driven), 0.5 * std::abs(lengthOff - driven))
        << "off " << lengthOff << " on " << lengthOn << " driven " << driven;
  }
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

// A folder or a FIFO given as a file is named for what it is, at once.
TEST(Command, FilesThatAreNotDocumentsAreNamedForWhatTheyAre) {
  Scratch s;
  const fs::path folder = s.path / "folder.hpr";
  fs::create_directory(folder);
  const fs::path fifo = s.path / "pipe.hpr";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    fs::path file;
    const char* said;
  };
  const Case cases[] = {{folder, "is a folder"}, {fifo, "not a regular file"}};
  for (const Case& c : cases) {
    for (const char* correction : {"--no-stem-correction", "--quiet"}) {
      auto r = runProcess("timeout", {"60", QUORVIK_EXE, "analyse", "--quiet", correction, c.file.string()});
      EXPECT_EQ(r.status, 1) << c.file << " " << correction;
      EXPECT_NE(r.err.find(c.said), std::string::npos) << c.file << ": " << r.err;
      EXPECT_EQ(r.err.find("out of memory"), std::string::npos) << r.err;
    }
  }
}

// Outputs that cannot be written say why, the command fails, and the
// report is written all the same.
TEST(Command, FailedOutputsGiveTheReasonAndTheReportIsStillWritten) {
  Scratch s;
  auto file = s.copyReal("HPR_V0201_MaxiXplorer_0310_20170309.hpr");
  const fs::path blocker = s.path / "plain.txt";
  std::ofstream(blocker) << "a file, not a folder";
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      {{"--map", (s.path / "none" / "map.svg").string()}, "No such file or directory"},
      {{"--export", (blocker / "out").string()}, "Not a directory"},
  };
  for (const Case& c : cases) {
    const fs::path json = s.path / "report.json";
    fs::remove(json);
    std::vector<std::string> args = {"analyse", "--quiet", "--no-stem-correction", "--json", json.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(file.string());
    auto r = runProcess(QUORVIK_EXE, args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.err.find("Prova att korta"), std::string::npos) << r.err;
    rapidjson::Document doc;
    const std::string text = testing::slurp(json);
    EXPECT_FALSE(doc.Parse(text.c_str()).HasParseError()) << c.args[0] << ": " << text.substr(0, 200);
  }
  // No temporary file is left beside the outputs.
  for (const auto& e : fs::directory_iterator(s.path))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

// Control characters and bytes that are not UTF-8 in the file's names never
// reach the documents, the report, folder names or the terminal.
TEST(Command, NamesFromTheFileAreCleanEverywhere) {
  Scratch s;
  auto file = s.copyReal("HPR_V0201_MaxiXplorer_0310_20170309.hpr");
  std::string text = testing::slurp(file);
  const std::string from = "ContractCategory=\"\">86<";
  ASSERT_NE(text.find(from), std::string::npos);
  text.replace(text.find(from), from.size(), "ContractCategory=\"\">8&#x1B;[31m6\xE4&#1;<");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  const fs::path out = s.path / "out";
  const fs::path json = s.path / "report.json";
  auto r = runProcess(QUORVIK_EXE, {"analyse", "--no-stem-correction", "--json", json.string(), "--export",
                                    out.string(), file.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string replacement = "\xEF\xBF\xBD";
  const std::string caption = "VO8[31m6" + replacement + "_2017-03-09";
  rapidjson::Document doc;
  const std::string report = testing::slurp(json);
  ASSERT_FALSE(doc.Parse(report.c_str()).HasParseError());
  EXPECT_EQ(std::string(doc["object"]["caption"].GetString()), caption);
  auto bad = [](const std::string& t) {
    for (unsigned char c : t)
      if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F) return true;
    return t.find("&#") != std::string::npos && (t.find("&#1;") != std::string::npos ||
                                                  t.find("&#27;") != std::string::npos ||
                                                  t.find("&#01;") != std::string::npos);
  };
  EXPECT_FALSE(bad(r.out)) << r.out;
  EXPECT_FALSE(bad(r.err)) << r.err;
  int documents = 0, named = 0;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    const std::string name = e.path().filename().string();
    EXPECT_FALSE(bad(name)) << name;
    EXPECT_EQ(name.find('\xE4'), std::string::npos) << name;
    if (e.path().extension() == ".xml" || e.path().extension() == ".ogi") {
      ++documents;
      const std::string content = testing::slurp(e.path());
      EXPECT_FALSE(bad(content)) << e.path();
      if (content.find("8[31m6" + replacement) != std::string::npos) ++named;
    }
  }
  EXPECT_EQ(documents, 2);
  EXPECT_GE(named, 1);
}

// Swedish positions under the Latvian system fall west of its area: the
// message says so instead of claiming the stems have no coordinates.
TEST(Command, PositionsOutsideTheChosenSystemAreSaidToBeSo) {
  Scratch s;
  auto file = s.copyReal("HPR_V0201_MaxiXplorer_0310_20170309.hpr");
  auto r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--lang", "en", "--crs", "lks92", "--no-stem-correction",
                                    file.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("fall outside the chosen reference system"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("All stems lack coordinates."), std::string::npos) << r.err;
}

// The processor failing on a file (here: the user made it read-only) is
// said with the reason, and the report tells which files lack its results.
TEST(Command, FilesTheProcessorCannotRewriteAreReadWithoutItsResults) {
  Scratch s;
  auto file = s.copyReal("HPR_V0201_MaxiXplorer_0310_20170309.hpr");
  fs::permissions(file, fs::perms(0444));
  const std::string before = testing::slurp(file);
  auto r = runProcess(QUORVIK_EXE, {"analyse", "--json", "-", file.string()});
  EXPECT_NE(r.err.find("Error HPRProcessor.ProcessFile!"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
  rapidjson::Document doc;
  ASSERT_FALSE(doc.Parse(r.out.c_str()).HasParseError()) << r.out;
  ASSERT_EQ(doc["object"]["unprocessedFiles"].Size(), 1u);
  EXPECT_NE(std::string(doc["object"]["unprocessedFiles"][0].GetString()).find(file.string()), std::string::npos);
  EXPECT_FALSE(doc["object"]["Kestrom"].GetBool());
  EXPECT_EQ(testing::slurp(file), before);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));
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

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

TEST(CommandFiles, SplitAndSortUsage) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* inErr;
  } cases[] = {
      {{"split"}, 2, "no file given"},
      {{"split", "--out"}, 2, "--out needs a value"},
      {{"split", "--bogus", "x.hpr"}, 2, "unknown option --bogus"},
      {{"split", "--out", std::string(QUORVIK_EXE) + "/folder", "x.hpr"}, 1, "cannot create"},
      {{"split", "/no/such/file.hpr"}, 1, "file.hpr"},
      {{"sort"}, 2, "give one folder"},
      {{"sort", "a", "b"}, 2, "give one folder"},
      {{"sort", "--installation", "AggregatedFile"}, 2, "NAME=VALUE"},
      {{"sort", "/no/such/folder"}, 1, "no folder"},
  };
  for (const auto& c : cases) {
    auto r = runProcess(QUORVIK_EXE, c.args);
    std::string what = c.args.size() > 1 ? c.args[1] : c.args[0];
    EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << what << ": " << r.err;
  }
}

std::string textOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The Stem elements of a production file as written (stems do not nest).
std::vector<std::string> stemElements(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0;;) {
    at = std::min(text.find("<Stem>", at), text.find("<Stem ", at));
    if (at == std::string::npos) return out;
    const std::size_t end = text.find("</Stem>", at);
    if (end == std::string::npos) return out;
    out.push_back(text.substr(at, end + 7 - at));
    at = end;
  }
}

// The report of `analyse --json` without what names the files read (the
// object's file list, the log's lines naming a file).
rapidjson::Document reportOf(const std::vector<std::string>& files) {
  std::vector<std::string> a = {"analyse", "--quiet", "--json", "-"};
  a.insert(a.end(), files.begin(), files.end());
  auto r = runProcess(QUORVIK_EXE, a);
  EXPECT_EQ(r.status, 0) << r.err;
  rapidjson::Document d;
  d.Parse(r.out.c_str());
  EXPECT_TRUE(d.IsObject()) << r.out.substr(0, 300);
  if (!d.IsObject()) return d;
  if (d.HasMember("object") && d["object"].IsObject()) d["object"].RemoveMember("files");
  // The position quality names each file it was measured on.
  if (d.HasMember("gnss") && d["gnss"].HasMember("files"))
    for (auto& f : d["gnss"]["files"].GetArray()) f.RemoveMember("file");
  if (d.HasMember("log") && d["log"].IsString()) {
    std::string log, line;
    for (char c : std::string(d["log"].GetString())) {
      line += c;
      if (c != '\n') continue;
      if (line.find(".hpr") == std::string::npos) log += line;
      line.clear();
    }
    if (line.find(".hpr") == std::string::npos) log += line;
    d["log"].SetString(log.c_str(), static_cast<rapidjson::SizeType>(log.size()), d.GetAllocator());
  }
  return d;
}

// The parts of a production file outside its stems, but for what a chunk
// says of itself: when and by what it was made out of the file (the
// header's ModificationDate and ApplicationVersionModified).
std::vector<testing::DocumentPart> partsAChunkRepeats(const std::string& text) {
  auto parts = testing::partsOutsideStems(text);
  for (auto& part : parts)
    if (part.name == "HarvestedProductionHeader")
      for (const char* made : {"ModificationDate", "ApplicationVersionModified"})
        part.text = testing::withChildValue(part.text, made, "");
  return parts;
}

// Cutting keeps what the machine recorded. Every stem of the real files and
// of a simulated aggregated object of each maker's layout lies in the chunks
// exactly as the file held it (the crane tip's coordinates, the Extension
// with GpsPrecision, the satellites and the felling times, SubObjectKey;
// felled, unprocessed stems too), in the file's order; every chunk repeats
// the file's elements outside the stems as written (the header, the Machine
// with its species groups, products, operators and objects, whatever the
// cut does not read); and a file cut into one chunk analyses to the report
// of the uncut file. The chunks' folder is made when it is missing.
TEST(CommandFiles, ChunksHoldEveryStemAsWrittenAndOneChunkAnalysesLikeTheUncutFile) {
  Scratch s;
  struct Source {
    std::string what;
    fs::path file;
  };
  std::vector<Source> sources;
  for (const char* name : {"HPR_V0201_MaxiXplorer_0310_20170309.hpr", "HPR_V0300_TimberMaticH_020125_20210211.hpr",
                           "HPR_V0302_TimberMaticH_020513_20240117.hpr", "HPR_V0303_MaxiXT_0116_20240424.hpr",
                           "HPR_V0303_MaxiXplorer_031900_20200320_MTPS.hpr", "HPR_V0303_MaxiXplorer_0324_20220424.hpr",
                           "HPR_V0306_TimberMaticH_021015_20241119.hpr"})
    sources.push_back({name, s.copyReal(name)});  // the analysis processes the file it reads
  for (const char* maker : {"komatsu", "komatsu-ext", "johndeere", "rottne", "ecolog"}) {
    const fs::path dir = s.path / "sim" / maker;
    const std::string stems = std::string(maker) == "komatsu" ? "4500" : "1500";
    auto r = runProcess(STANDSIM_EXE, {"--seed", "31", "--stems", stems, "--aggregate", "--machine", maker, "--quiet",
                                       "--out", dir.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".hpr") sources.push_back({maker, e.path()});
  }
  ASSERT_EQ(sources.size(), 12u);
  for (const auto& src : sources) {
    SCOPED_TRACE(src.what);
    const fs::path out = s.path / "chunks" / src.what;  // missing: split makes it
    auto split = runProcess(QUORVIK_EXE, {"split", "--quiet", "--out", out.string(), src.file.string()});
    ASSERT_EQ(split.status, 0) << split.err;
    const auto chunks = lines(split.out);
    ASSERT_FALSE(chunks.empty());
    std::vector<std::string> expected, carried;
    const std::string source = textOf(src.file);
    expected = stemElements(source);  // felled, unprocessed stems too
    const auto sourceParts = partsAChunkRepeats(source);
    ASSERT_GT(sourceParts.size(), 3u);
    for (const auto& c : chunks) {
      const std::string chunk = textOf(c);
      for (auto& st : stemElements(chunk)) carried.push_back(std::move(st));
      const auto parts = partsAChunkRepeats(chunk);
      ASSERT_EQ(parts.size(), sourceParts.size()) << c;
      for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(parts[i].text, sourceParts[i].text) << c;
    }
    ASSERT_EQ(carried.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(carried[i], expected[i]) << "stem " << i;

    auto uncut = reportOf({src.file.string()});
    auto cut = reportOf(chunks);
    ASSERT_TRUE(uncut.IsObject() && cut.IsObject());
    std::cout << "[ figures  ] " << src.what << ": " << chunks.size() << " chunks, area "
              << cut["grid"]["totAreal"].GetDouble() << " ha (uncut " << uncut["grid"]["totAreal"].GetDouble()
              << "), squares " << cut["grid"]["squaresWithArea"].GetInt() << " (uncut "
              << uncut["grid"]["squaresWithArea"].GetInt() << ")\n";
    // A file of several chunks is analysed document by document: every stem
    // gets the uncut file's heading and crane tip (Chunks.ChunksOfAnObject...
    // in the core tests), but the area grid is laid over the first
    // document's stems and grows by whole squares, so its squares may lie
    // otherwise than over the uncut file. It analyses like separate files of
    // the same stems (AggregatedObjectCutAndOpenedLikeSeparateFiles).
    if (chunks.size() == 1) EXPECT_TRUE(cut == uncut);
    else EXPECT_TRUE(cut["stems"] == uncut["stems"]);
  }
}

// An aggregated object from the simulator: cut by `split`, and cut by the
// opening with the aggregated-file setting, gives what separate files of the
// same stems give (files of 4000 stems: the chunks' own boundaries, since the
// area grid is laid over the first document's stems and grows by whole
// squares as the later documents' stems arrive).
TEST(CommandFiles, AggregatedObjectCutAndOpenedLikeSeparateFiles) {
  Scratch s;
  auto sim = [&](const std::string& dir, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--seed", "21", "--stems", "8000", "--quiet", "--out", (s.path / dir).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto r = runProcess(STANDSIM_EXE, args);
    ASSERT_EQ(r.status, 0) << r.err;
  };
  sim("agg", {"--aggregate"});
  sim("sep", {"--files", "2"});
  std::vector<std::string> aggFiles, sepFiles;
  for (auto& e : fs::directory_iterator(s.path / "agg"))
    if (e.path().extension() == ".hpr") aggFiles.push_back(e.path().string());
  for (auto& e : fs::directory_iterator(s.path / "sep"))
    if (e.path().extension() == ".hpr") sepFiles.push_back(e.path().string());
  std::sort(sepFiles.begin(), sepFiles.end());
  ASSERT_EQ(aggFiles.size(), 1u);
  ASSERT_EQ(sepFiles.size(), 2u);

  // split twice: the same chunks, printed both times
  fs::create_directories(s.path / "chunks");
  auto split1 = runProcess(QUORVIK_EXE, {"split", "--quiet", "--out", (s.path / "chunks").string(), aggFiles[0]});
  ASSERT_EQ(split1.status, 0) << split1.err;
  auto chunkNames = lines(split1.out);
  ASSERT_EQ(chunkNames.size(), 2u);
  EXPECT_NE(chunkNames[0].find("_Stm_1-4000_Complete.hpr"), std::string::npos);
  EXPECT_NE(chunkNames[1].find("_Stm_4001-8000.hpr"), std::string::npos);
  auto split2 = runProcess(QUORVIK_EXE, {"split", "--quiet", "--out", (s.path / "chunks").string(), aggFiles[0]});
  EXPECT_EQ(split2.out, split1.out);
  std::size_t inFolder = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(s.path / "chunks")) ++inFolder;
  EXPECT_EQ(inFolder, 2u);

  auto analyse = [&](std::vector<std::string> args) {
    std::vector<std::string> a = {"analyse", "--quiet", "--json", "-"};
    a.insert(a.end(), args.begin(), args.end());
    auto r = runProcess(QUORVIK_EXE, a);
    EXPECT_EQ(r.status, 0) << r.err;
    rapidjson::Document d;
    d.Parse(r.out.c_str());
    EXPECT_TRUE(d.IsObject()) << r.out.substr(0, 300);
    return d;
  };
  auto separate = analyse(sepFiles);
  auto chunks = analyse(chunkNames);
  auto opened = analyse({"--installation", "AggregatedFile=1", aggFiles[0]});
  for (const rapidjson::Document* d : {&chunks, &opened}) {
    ASSERT_TRUE(d->IsObject() && separate.IsObject());
    EXPECT_EQ((*d)["stems"]["accepted"].GetInt(), separate["stems"]["accepted"].GetInt());
    EXPECT_EQ((*d)["stems"]["totStemCount"].GetInt(), separate["stems"]["totStemCount"].GetInt());
    EXPECT_DOUBLE_EQ((*d)["grid"]["totAreal"].GetDouble(), separate["grid"]["totAreal"].GetDouble());
    EXPECT_EQ((*d)["grid"]["squaresWithArea"].GetInt(), separate["grid"]["squaresWithArea"].GetInt());
    ASSERT_EQ((*d)["clusters"].Size(), separate["clusters"].Size());
    ASSERT_GT(separate["clusters"].Size(), 0u);
    for (rapidjson::SizeType k = 0; k < separate["clusters"].Size(); ++k) {
      EXPECT_DOUBLE_EQ((*d)["clusters"][k]["area"].GetDouble(), separate["clusters"][k]["area"].GetDouble());
      EXPECT_EQ((*d)["clusters"][k]["calcAreas"].Size(), separate["clusters"][k]["calcAreas"].Size());
    }
  }
  // the opening wrote its chunks beside the aggregated file
  bool openingChunks = false;
  for (auto& e : fs::directory_iterator(s.path / "agg"))
    openingChunks = openingChunks || e.path().filename().string().rfind("Quorvik_", 0) == 0;
  EXPECT_TRUE(openingChunks);
}

TEST(CommandFiles, SortFilesObjectsAndASecondRunMovesNothing) {
  Scratch s;
  auto r = runProcess(STANDSIM_EXE, {"--seed", "8", "--objects", "3", "--stems", "600", "--format", "mixed", "--quiet",
                                     "--out", (s.path / "in").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  fs::remove(s.path / "in" / "truth.json");
  fs::copy_file(fs::path(QUORVIK_TEST_DATA) / "classic" / "pri_Komatsu_MaxiX_3_19_201908.pri", s.path / "in" / "k.pri");
  auto first = runProcess(QUORVIK_EXE, {"sort", "--quiet", "--no-stem-correction", (s.path / "in").string()});
  EXPECT_EQ(first.status, 0) << first.err;
  std::set<std::string> folders;
  for (auto& e : fs::directory_iterator(s.path / "in")) {
    EXPECT_TRUE(e.is_directory()) << e.path();
    folders.insert(e.path().filename().string());
  }
  EXPECT_EQ(folders.size(), 4u);  // three simulated objects and the pri file's object
  for (const auto& f : folders) EXPECT_EQ(f.rfind("VO", 0), 0u) << f;
  EXPECT_NE(first.out.find("k.pri -> "), std::string::npos);
  std::size_t pri = 0, hpr = 0;
  for (const auto& f : folders)
    for (auto& e : fs::directory_iterator(s.path / "in" / f)) {
      pri += e.path().extension() == ".pri";
      hpr += e.path().extension() == ".hpr";
    }
  EXPECT_EQ(pri, 2u);  // the simulated object of key 2 and the real file, each beside its conversion
  EXPECT_EQ(hpr, 4u);
  auto second = runProcess(QUORVIK_EXE, {"sort", "--quiet", "--no-stem-correction", (s.path / "in").string()});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "");
}

TEST(CommandFiles, AnalyseReadsPriFiles) {
  Scratch s;
  fs::copy_file(fs::path(QUORVIK_TEST_DATA) / "classic" / "pri_Komatsu_MaxiX_3_19_201908.pri", s.path / "k.pri");
  auto r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--no-stem-correction", "--json", "-", (s.path / "k.pri").string()});
  EXPECT_EQ(r.status, 1);  // no coordinates: the object cannot be analysed
  EXPECT_NE(r.err.find("Samtliga stammar saknar koordinater"), std::string::npos) << r.err;
  // The report still tells why: every stem is without a position, a poor receiver.
  rapidjson::Document d;
  d.Parse(r.out.c_str());
  ASSERT_TRUE(d.IsObject() && d.HasMember("gnss")) << r.out.substr(0, 200);
  EXPECT_STREQ(d["gnss"]["verdict"].GetString(), "poor");
  EXPECT_EQ(d["gnss"]["stems"].GetInt(), 450);
  EXPECT_EQ(d["gnss"]["withoutPosition"].GetInt(), 450);
  EXPECT_TRUE(fs::exists(s.path / "k_konverterad.hpr"));
  auto bad = s.path / "bad.pri";
  std::ofstream(bad) << "1 2 \nPRI~221 1 5~";
  r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--json", "-", bad.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Misslyckad konvertering av pri-fil."), std::string::npos) << r.err;
}

// A delivered file's name may hold terminal escape sequences (one that writes
// the clipboard, one that clears the screen): the commands that name the
// files they filed print them without, on standard output as on standard error.
TEST(CommandFiles, FileNamesReachTheTerminalWithoutEscapeSequences) {
  const std::string evil = "\x1b]52;c;aGVsbG8=\x07" "grab\x1b[2J.hpr";
  const struct {
    const char* command;
    std::vector<std::string> options;
    const char* printed;  // what shows the file was named
  } cases[] = {
      {"watch", {"--once"}, "filed "},
      {"sort", {"--no-stem-correction"}, " -> "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Scratch s;
    auto sim = runProcess(STANDSIM_EXE, {"--seed", "9", "--stems", "400", "--quiet", "--out", (s.path / "sim").string()});
    ASSERT_EQ(sim.status, 0) << sim.err;
    fs::create_directories(s.path / "in");
    for (auto& e : fs::directory_iterator(s.path / "sim"))
      if (e.path().extension() == ".hpr") fs::copy_file(e.path(), s.path / "in" / evil);
    ASSERT_TRUE(fs::exists(s.path / "in" / evil));
    // delivered an hour ago: fully written
    fs::last_write_time(s.path / "in" / evil, fs::file_time_type::clock::now() - std::chrono::hours(1));
    std::vector<std::string> args{c.command};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back((s.path / "in").string());
    auto r = runProcess(QUORVIK_EXE, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("grab"), std::string::npos) << r.out;
    for (const auto& [stream, text] : {std::pair{"standard output", r.out}, std::pair{"standard error", r.err}}) {
      EXPECT_EQ(text.find('\x1b'), std::string::npos) << stream;
      EXPECT_EQ(text.find('\x07'), std::string::npos) << stream;
    }
  }
}

}  // namespace
}  // namespace quorvik
