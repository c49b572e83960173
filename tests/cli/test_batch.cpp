// quorvik batch over simulated objects: each object's report is what
// `quorvik analyse` gives for it alone, a broken object is named with its
// message, a rerun with nothing changed analyses nothing, no two objects
// share a result folder, and the summary table opens safely in a spreadsheet.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "batch.h"
#include "batchplan.h"
#include "batchsummary.h"
#include "batch_fixture.h"
#include "run_process.h"

namespace fs = std::filesystem;
using quorvik::testing::runProcess;
using quorvik::testing::slurp;
using namespace quorvik::testing::batch;

namespace {

// Five simulated objects (one in a nested folder, one whose name holds a
// comma and quotes) and one broken object: a production file cut short.
const std::vector<std::string> goodObjects = {"a1", "a2", "nested/a3", "Skog, \"norra\"", "a5"};

fs::path makeObjects(const fs::path& root) {
  int seed = 31;
  for (const auto& name : goodObjects) {
    auto r = runProcess(STANDSIM_EXE, {"--seed", std::to_string(seed++), "--area", "1", "--quiet", "--out",
                                       (root / name).string()});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  fs::create_directories(root / "broken");
  const std::string whole = slurp(hprFiles(root / "a1").front());
  std::ofstream(root / "broken" / "cut.hpr", std::ios::binary) << whole.substr(0, whole.size() / 3);
  return root;
}

TEST(Batch, ReportsEqualSingleAnalysesBrokenObjectNamedRerunKeepsAll) {
  Scratch s;
  const fs::path root = makeObjects(s.path / "root");
  // The same objects once more for the single analyses, laid out as the
  // batch lays out its working copies: the files in "files/" below the
  // folder the analysis runs in.
  for (const auto& name : goodObjects) {
    fs::create_directories(s.path / "single" / name / "files");
    fs::copy(root / name, s.path / "single" / name / "files");
  }
  // The root as it was, to see that the batch leaves it so.
  const std::string rootBefore = treeListing(root);
  const fs::path out = s.path / "out";

  auto first = runProcess(QUORVIK_EXE, {"batch", "--jobs", "2", "--out", out.string(), root.string()});
  EXPECT_EQ(first.status, 1) << first.err;  // one object failed
  EXPECT_NE(first.err.find("6 of 6 objects done"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("broken: "), std::string::npos) << first.err;

  Summary sum = readSummary(out);
  ASSERT_EQ(sum.status.size(), 6u);
  EXPECT_EQ(sum.status["broken"], "failed");
  EXPECT_NE(sum.failure["broken"].find("not read"), std::string::npos) << sum.failure["broken"];
  EXPECT_NE(sum.failure["broken"].find("cut.hpr"), std::string::npos) << sum.failure["broken"];

  for (const auto& name : goodObjects) {
    SCOPED_TRACE(name);
    EXPECT_EQ(sum.status[name], "analysed");
    EXPECT_EQ(sum.failure[name], "");
    EXPECT_GT(sum.stems[name], 100);
    const fs::path single = s.path / "single" / name;
    std::vector<std::string> files;
    for (const auto& f : hprFiles(single / "files")) files.push_back("files/" + fs::path(f).filename().string());
    std::vector<std::string> args = {"analyse", "--quiet", "--json", "-"};
    args.insert(args.end(), files.begin(), files.end());
    auto alone = runProcess(QUORVIK_EXE, args, single);
    EXPECT_EQ(alone.status, 0) << alone.err;
    // The reports name their files "files/...", whatever folder the results are in.
    const std::string batchReport = slurp(out / name / "report.json");
    const std::string singleReport = alone.out;
    const auto diff = std::mismatch(batchReport.begin(), batchReport.end(), singleReport.begin(), singleReport.end());
    EXPECT_TRUE(batchReport == singleReport)
        << "first difference at byte " << (diff.first - batchReport.begin()) << ": batch \""
        << batchReport.substr(static_cast<size_t>(diff.first - batchReport.begin()), 80) << "\", alone \""
        << singleReport.substr(static_cast<size_t>(diff.second - singleReport.begin()), 80) << "\"";
  }
  // The user's files are as they were: processed copies are in the results.
  EXPECT_EQ(treeListing(root), rootBefore);
  EXPECT_FALSE(hprFiles(out / "a1" / "files").empty());

  // The table: a header and one line per object, the awkward name quoted.
  const std::string csv = slurp(out / "summary.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 7);
  EXPECT_EQ(csv.rfind("object,status,contract,startDate,files,stems,areaHa,calcAreas,", 0), 0u);
  EXPECT_NE(csv.find("\n\"Skog, \"\"norra\"\"\",analysed,"), std::string::npos) << csv;

  // Nothing changed: nothing analysed again, the reports untouched.
  const auto reportTime = fs::last_write_time(out / "a1" / "report.json");
  auto second = runProcess(QUORVIK_EXE, {"batch", "--jobs", "2", "--out", out.string(), root.string()});
  EXPECT_EQ(second.status, 1) << second.err;
  sum = readSummary(out);
  for (const auto& [name, again] : sum.thisRun) EXPECT_FALSE(again) << name;
  EXPECT_EQ(sum.status["a1"], "kept");
  EXPECT_EQ(sum.status["broken"], "failed");  // still named, with its message
  EXPECT_NE(sum.failure["broken"].find("not read"), std::string::npos);
  EXPECT_EQ(fs::last_write_time(out / "a1" / "report.json"), reportTime);

  // One object's file changed: that object alone is analysed again.
  const fs::path changed = hprFiles(root / "a2").front();
  fs::last_write_time(changed, fs::last_write_time(changed) + std::chrono::seconds(5));
  auto third = runProcess(QUORVIK_EXE, {"batch", "--out", out.string(), root.string()});
  sum = readSummary(out);
  for (const auto& [name, again] : sum.thisRun) EXPECT_EQ(again, name == "a2") << name;

  // --force: every object again; --html writes each object's page.
  auto forced = runProcess(QUORVIK_EXE, {"batch", "--force", "--html", "--quiet", "--out", out.string(), root.string()});
  EXPECT_EQ(forced.status, 1) << forced.err;
  EXPECT_EQ(forced.err, "");
  sum = readSummary(out);
  for (const auto& [name, again] : sum.thisRun) EXPECT_TRUE(again) << name;
  for (const auto& name : goodObjects) EXPECT_TRUE(fs::is_regular_file(out / name / "report.html")) << name;
  // ... and the index page of all of them, each name linking to its page
  // (percent-encoded); the failed object's page tells why it failed.
  const std::string index = slurp(out / "index.html");
  for (const auto& [name, href] : std::map<std::string, std::string>{{"a1", "a1/report.html"},
                                                                      {"nested/a3", "nested/a3/report.html"},
                                                                      {"Skog, &quot;norra&quot;", "Skog%2C%20%22norra%22/report.html"}})
    EXPECT_NE(index.find("<a href=\"" + href + "\">" + name + "</a>"), std::string::npos) << name;
  EXPECT_NE(index.find(" data-status=\"failed\"><td><a href=\"broken/report.html\">broken</a>"), std::string::npos);
}

TEST(Batch, AllObjectsGoodExitsZeroAndBadUsageExitsTwo) {
  Scratch s;
  auto r = runProcess(STANDSIM_EXE, {"--seed", "40", "--stems", "400", "--quiet", "--out", (s.path / "root" / "o").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  fs::create_directories(s.path / "empty");
  auto good = runProcess(QUORVIK_EXE, {"batch", "--quiet", "--out", (s.path / "out").string(), (s.path / "root").string()});
  EXPECT_EQ(good.status, 0) << good.err;

  const struct {
    std::vector<std::string> args;
    int status;
    const char* inErr;
  } cases[] = {
      {{"batch"}, 2, "give one root folder"},
      {{"batch", "--jobs", "0", (s.path / "root").string()}, 2, "--jobs"},
      {{"batch", "--jobs", "two", (s.path / "root").string()}, 2, "--jobs"},
      {{"batch", "--bogus", (s.path / "root").string()}, 2, "unknown option: --bogus"},
      {{"batch", "--out"}, 2, "--out needs a value"},
      {{"batch", (s.path / "nothing").string()}, 2, "no folder"},
      {{"batch", "--out", (s.path / "out2").string(), (s.path / "empty").string()}, 1, "no object folder"},
  };
  for (const auto& c : cases) {
    auto res = runProcess(QUORVIK_EXE, c.args);
    EXPECT_EQ(res.status, c.status) << c.args.back();
    EXPECT_NE(res.err.find(c.inErr), std::string::npos) << c.args.back() << ": " << res.err;
  }
}

TEST(Batch, ObjectFoldersAreFoundBelowTheRootButNotInTheResults) {
  Scratch s;
  for (const char* f : {"root/x/a.hpr", "root/x/y/b.HPR", "root/z/c.pri", "root/none/notes.txt", "root/out/q/r.hpr"}) {
    fs::create_directories((s.path / f).parent_path());
    std::ofstream(s.path / f) << "x";
  }
  auto folders = quorvik::cli::findObjectFolders(s.path / "root", s.path / "root" / "out");
  std::vector<std::string> names;
  for (const auto& f : folders) names.push_back(f.lexically_relative(s.path / "root").string());
  EXPECT_EQ(names, (std::vector<std::string>{"x", "x/y", "z"}));
}

TEST(Batch, CsvFieldsAreQuotedWhenNeeded) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "plain"}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""}, {"", ""}};
  for (auto [in, out] : cases) EXPECT_EQ(quorvik::cli::csvField(in), out) << in;
}

// One production file of a small simulated object, copied into each of the
// given folders below `base` ("." is base itself) as "object-<i>.hpr", i the
// folder's place in the list; standsim's other files stay out.
void placeObjects(const fs::path& base, const std::vector<std::string>& folders, const fs::path& scratch,
                  const std::vector<std::string>& simulateArgs = {}) {
  static int simulated = 0;
  const fs::path sim = scratch / ("sim-" + std::to_string(++simulated));
  std::vector<std::string> args{"--seed", "40", "--stems", "400", "--quiet", "--out", sim.string()};
  args.insert(args.end(), simulateArgs.begin(), simulateArgs.end());
  auto r = runProcess(STANDSIM_EXE, args);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto files = hprFiles(sim);
  ASSERT_FALSE(files.empty());
  for (size_t i = 0; i < folders.size(); ++i) {
    fs::create_directories(base / folders[i]);
    fs::copy_file(files.front(), base / folders[i] / ("object-" + std::to_string(i) + ".hpr"));
  }
}

TEST(Batch, ObjectsWhoseResultsWouldMeetGetFoldersOfTheirOwnOrFailLoudly) {
  struct Object {
    std::string folder;  // below the root, "." the root itself
    std::string name;    // in the summary, and its result folder below DIR
    std::string status;
    std::string naming = {};  // what a failed object's failure names
  };
  const struct {
    const char* what;
    const char* root;  // the root's folder name
    std::vector<Object> objects;
    std::vector<std::string> options;
    int exitStatus;
  } cases[] = {
      {"the root and a sub-object of the root's name", "objs",
       {{".", "objs.root", "analysed"}, {"objs", "objs", "analysed"}}, {}, 0},
      {"the root's name kept when no sub-object takes it", "objs",
       {{".", "objs", "analysed"}, {"other", "other", "analysed"}}, {}, 0},
      {"results landing in another object's outputs or on the summary", "r",
       {{"a", "a", "analysed"},
        {"a/export", "a/export", "failed", "object a"},
        {"a/report.json", "a/report.json", "failed", "object a"},
        {"summary.csv", "summary.csv", "failed", "summary"},
        {"b", "b", "analysed"}},
       {"--export"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    const fs::path root = s.path / c.root, out = s.path / "out";
    std::vector<std::string> folders;
    for (const auto& o : c.objects) folders.push_back(o.folder);
    placeObjects(root, folders, s.path);
    std::vector<std::string> args{"batch", "--jobs", "2", "--out", out.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(root.string());
    auto r = runProcess(QUORVIK_EXE, args);
    EXPECT_EQ(r.status, c.exitStatus) << r.err;
    const Summary sum = readSummary(out);
    std::map<std::string, std::string> expected;
    for (const auto& o : c.objects) expected[o.name] = o.status;
    EXPECT_EQ(sum.status, expected);
    std::set<std::string> reports;
    for (size_t i = 0; i < c.objects.size(); ++i) {
      const Object& o = c.objects[i];
      SCOPED_TRACE(o.name);
      if (o.status == "failed") {
        ASSERT_EQ(sum.failure.count(o.name), 1u);
        EXPECT_NE(sum.failure.at(o.name).find(o.naming), std::string::npos) << sum.failure.at(o.name);
        EXPECT_NE(r.err.find(o.name + ": "), std::string::npos) << "not named on standard error: " << r.err;
        continue;
      }
      // Each analysed object's report is its own: it names the object's own file.
      const std::string report = slurp(out / o.name / "report.json");
      EXPECT_TRUE(reports.insert(report).second) << "a report shared";
      EXPECT_NE(report.find("\"files/object-" + std::to_string(i) + "_Kestrom.hpr\""), std::string::npos);
    }
  }
}

// A comma-separated table read back: rows of fields, quotes undone.
std::vector<std::vector<std::string>> readCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') rows.back().back() += '"', ++i;
      else if (c == '"') quoted = false;
      else rows.back().back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\n') {
      rows.emplace_back(1);
    } else {
      rows.back().back() += c;
    }
  }
  if (rows.back() == std::vector<std::string>(1)) rows.pop_back();
  return rows;
}

TEST(Batch, SummaryTableCellsAreInertAndReadAsInTheJsonSummary) {
  Scratch s;
  const fs::path root = s.path / "root", out = s.path / "out";
  placeObjects(root, {"-2+3", "line\nbreak", std::string("bad\xff") + "byte"}, s.path);
  placeObjects(root, {"hyper"}, s.path, {"--contract", "=HYPERLINK(\"http://example.com/x\",\"y\")"});
  auto r = runProcess(QUORVIK_EXE, {"batch", "--quiet", "--out", out.string(), root.string()});
  EXPECT_EQ(r.status, 0) << r.err;

  const auto csv = readCsv(slurp(out / "summary.csv"));
  ASSERT_EQ(csv.size(), 5u) << slurp(out / "summary.csv");
  const auto& head = csv.front();
  const auto column = [&](const std::string& name) {
    return static_cast<size_t>(std::find(head.begin(), head.end(), name) - head.begin());
  };
  rapidjson::Document d;
  const std::string json = slurp(out / "summary.json");
  d.Parse(json.c_str());
  ASSERT_TRUE(d.IsObject());
  const auto& objects = d["objects"];
  ASSERT_EQ(objects.Size(), 4u);
  // The rows in name order; what a spreadsheet shows of each text cell.
  const struct {
    const char* object;
    const char* contractStart;
  } expected[] = {{"'-2+3", ""}, {"bad\xEF\xBF\xBD" "byte", ""}, {"hyper", "'=HYPERLINK("}, {"linebreak", ""}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].object);
    const auto& row = csv[i + 1];
    ASSERT_EQ(row.size(), head.size());
    EXPECT_EQ(row[column("object")], expected[i].object);
    EXPECT_EQ(row[column("status")], "analysed");
    EXPECT_EQ(row[column("contract")].rfind(expected[i].contractStart, 0), 0u) << row[column("contract")];
    // Every cell of text reads as in the JSON summary, a leading apostrophe aside.
    for (const char* key : {"object", "contract", "startDate", "templateVerdicts", "failure"}) {
      std::string cell = row[column(key)];
      const std::string inJson = objects[static_cast<rapidjson::SizeType>(i)][key].GetString();
      if (cell.rfind('\'', 0) == 0 && inJson.rfind('\'', 0) != 0) cell.erase(0, 1);
      EXPECT_EQ(cell, inJson) << key;
    }
    // No cell a spreadsheet would run: the numbers are plain, the texts start harmlessly.
    for (const auto& cell : row) {
      if (cell.empty() || std::string("=+-@\t\r").find(cell.front()) == std::string::npos) continue;
      EXPECT_TRUE(std::all_of(cell.begin() + 1, cell.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; }))
          << cell;
    }
  }
}

}  // namespace
