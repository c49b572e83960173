// The batch in the three steps a scheduler runs: the plan, the tasks (in any
// order, twice, two at once) and the collection give what the one-machine
// batch gives; a rerun analyses the processed copies while the user's files
// are unchanged; map layers are found in each object folder by pattern; and
// a bad call or a plan that is not this program's is refused.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <shapefil.h>

#include "batch_fixture.h"
#include "run_process.h"

namespace fs = std::filesystem;
using quorvik::testing::runProcess;
using quorvik::testing::slurp;
using namespace quorvik::testing::batch;

namespace {

// Small simulated objects o1..o3, an object of one pri file (o4) and a
// broken object: in name order broken, o1, o2, o3, o4.
fs::path makeSmallObjects(const fs::path& root) {
  for (int k = 1; k <= 3; ++k) {
    auto r = runProcess(STANDSIM_EXE, {"--seed", std::to_string(60 + k), "--stems", "400", "--quiet", "--out",
                                       (root / ("o" + std::to_string(k))).string()});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  fs::create_directories(root / "o4");
  fs::copy_file(fs::path(QUORVIK_TEST_DATA) / "classic" / "sim_small.pri", root / "o4" / "small.pri");
  fs::create_directories(root / "broken");
  const std::string whole = slurp(hprFiles(root / "o1").front());
  std::ofstream(root / "broken" / "cut.hpr", std::ios::binary) << whole.substr(0, whole.size() / 3);
  return root;
}

const std::vector<std::string> smallObjects = {"broken", "o1", "o2", "o3", "o4"};

// The summary without the seconds each object took.
std::string withoutSeconds(const std::string& summary) {
  return std::regex_replace(summary, std::regex("\"seconds\": [-0-9.eE+]+"), "\"seconds\": 0");
}

quorvik::testing::ProcessResult batch(std::vector<std::string> args) {
  args.insert(args.begin(), "batch");
  return runProcess(QUORVIK_EXE, args);
}

TEST(BatchSteps, TasksInAnyOrderTwiceOrAtOnceGiveTheOneMachineBatchsResults) {
  Scratch s;
  const fs::path root = makeSmallObjects(s.path / "root");
  const std::string rootBefore = treeListing(root);
  const fs::path whole = s.path / "whole", out = s.path / "steps", plan = s.path / "plan.json";
  auto one = batch({"--quiet", "--out", whole.string(), root.string()});
  EXPECT_EQ(one.status, 1) << one.err;  // the broken object

  auto planned = batch({"--plan", plan.string(), "--out", out.string(), root.string()});
  ASSERT_EQ(planned.status, 0) << planned.err;
  EXPECT_NE(planned.out.find("objects: 5\n"), std::string::npos) << planned.out;

  // Before any task: every object is named as having no result, by task.
  auto early = batch({"--collect", "--plan", plan.string()});
  EXPECT_EQ(early.status, 1);
  EXPECT_NE(early.out.find("no result yet: 5"), std::string::npos) << early.out;
  EXPECT_NE(early.out.find("missing tasks: 0,1,2,3,4\n"), std::string::npos) << early.out;
  EXPECT_NE(early.err.find("o3: no result yet"), std::string::npos) << early.err;
  auto byTwo = batch({"--collect", "--quiet", "--plan", plan.string(), "--tasks-per-job", "2"});
  EXPECT_NE(byTwo.out.find("missing tasks: 0,1,2\n"), std::string::npos) << byTwo.out;
  for (const auto& [name, status] : readSummary(out).status) EXPECT_EQ(status, "missing") << name;

  // Task 0 of two objects each: broken and o1; then o2..o4 each twice at once.
  auto first = batch({"--task", "0", "--tasks-per-job", "2", "--plan", plan.string()});
  EXPECT_EQ(first.status, 1);
  EXPECT_NE(first.err.find("broken: "), std::string::npos) << first.err;
  auto partly = batch({"--collect", "--quiet", "--plan", plan.string()});
  EXPECT_NE(partly.out.find("missing tasks: 2,3,4\n"), std::string::npos) << partly.out;
  std::vector<std::future<quorvik::testing::ProcessResult>> running;
  for (const char* task : {"4", "2", "3", "4", "2", "3"})
    running.push_back(std::async(std::launch::async, [&, task] { return batch({"--task", task, "--plan", plan.string()}); }));
  for (auto& r : running) {
    const auto done = r.get();
    EXPECT_EQ(done.status, 0) << done.err;
  }
  auto collected = batch({"--collect", "--plan", plan.string()});
  EXPECT_EQ(collected.status, 1);  // the broken object
  EXPECT_EQ(collected.out.find("missing"), std::string::npos) << collected.out;

  for (const auto& name : smallObjects) {
    SCOPED_TRACE(name);
    EXPECT_EQ(slurp(out / name / "report.json"), slurp(whole / name / "report.json"));
  }
  EXPECT_EQ(withoutSeconds(slurp(out / "summary.json")), withoutSeconds(slurp(whole / "summary.json")));
  const Summary sum = readSummary(out);
  EXPECT_EQ(sum.status.at("broken"), "failed");
  EXPECT_EQ(sum.status.at("o4"), "analysed");
  EXPECT_EQ(treeListing(root), rootBefore);

  auto beyond = batch({"--task", "5", "--plan", plan.string()});
  EXPECT_EQ(beyond.status, 2);
  EXPECT_NE(beyond.err.find("task 5 is beyond the plan's 5 objects"), std::string::npos) << beyond.err;
}

TEST(BatchSteps, RerunsAnalyseTheProcessedCopiesWhileTheSourcesAreUnchanged) {
  Scratch s;
  const fs::path root = makeSmallObjects(s.path / "root"), out = s.path / "out";
  fs::remove_all(root / "broken");
  fs::remove_all(root / "o2");
  fs::remove_all(root / "o3");
  auto first = batch({"--quiet", "--out", out.string(), root.string()});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string report1 = slurp(out / "o1" / "report.json"), report4 = slurp(out / "o4" / "report.json");
  const std::string copies1 = treeListing(out / "o1" / "files"), copies4 = treeListing(out / "o4" / "files");
  EXPECT_NE(copies1.find("_Kestrom.hpr"), std::string::npos) << copies1;
  EXPECT_NE(copies4.find("small_konverterad_Kestrom.hpr"), std::string::npos) << copies4;

  // Forced again: the processed copies are analysed as they are, and give the same reports.
  auto forced = batch({"--quiet", "--force", "--out", out.string(), root.string()});
  EXPECT_EQ(forced.status, 0) << forced.err;
  for (const auto& [name, again] : readSummary(out).thisRun) EXPECT_TRUE(again) << name;
  EXPECT_EQ(treeListing(out / "o1" / "files"), copies1);
  EXPECT_EQ(treeListing(out / "o4" / "files"), copies4);
  EXPECT_EQ(slurp(out / "o1" / "report.json"), report1);
  EXPECT_EQ(slurp(out / "o4" / "report.json"), report4);

  // A source changed: that object's files are copied afresh, the other is kept.
  const fs::path source = hprFiles(root / "o1").front();
  fs::last_write_time(source, fs::last_write_time(source) + std::chrono::seconds(5));
  auto changed = batch({"--quiet", "--out", out.string(), root.string()});
  EXPECT_EQ(changed.status, 0) << changed.err;
  const Summary sum = readSummary(out);
  EXPECT_EQ(sum.status.at("o1"), "analysed");
  EXPECT_EQ(sum.status.at("o4"), "kept");
  EXPECT_NE(treeListing(out / "o1" / "files"), copies1);
  EXPECT_EQ(slurp(out / "o1" / "report.json"), report1);
}

TEST(BatchSteps, MapLayersAreFoundInEachObjectFolderByPattern) {
  Scratch s;
  const fs::path root = s.path / "root", out = s.path / "out";
  // The object of this file has its stems at eastings 265742..265761 and northings 6658836..6658852.
  const fs::path hpr = fs::path(QUORVIK_TEST_DATA) / "hpr" / "HPR_V0300_TimberMaticH_020125_20210211.hpr";
  for (const char* name : {"walked", "plain"}) {
    fs::create_directories(root / name);
    fs::copy_file(hpr, root / name / "object.hpr");
  }
  // Two walked roads of 100 m each, in the folder of one object only.
  SHPHandle h = SHPCreate((root / "walked" / "Vagar").string().c_str(), SHPT_ARC);
  const std::vector<std::vector<double>> xs = {{265700, 265760}, {265800, 265800}},
                                         ys = {{6658800, 6658880}, {6658800, 6658900}};
  for (size_t k = 0; k < xs.size(); ++k) {
    SHPObject* o = SHPCreateSimpleObject(SHPT_ARC, 2, xs[k].data(), ys[k].data(), nullptr);
    SHPWriteObject(h, -1, o);
    SHPDestroyObject(o);
  }
  SHPClose(h);

  auto r = batch({"--quiet", "--manual-roads", "vag*.SHP", "--out", out.string(), root.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  rapidjson::Document walked, plain;
  walked.Parse(slurp(out / "walked" / "report.json").c_str());
  plain.Parse(slurp(out / "plain" / "report.json").c_str());
  ASSERT_TRUE(walked.IsObject() && plain.IsObject());
  EXPECT_DOUBLE_EQ(walked["mapLayers"]["manualRoads"]["length"].GetDouble(), 200);
  EXPECT_FALSE(plain["mapLayers"]["manualRoads"].IsObject() && plain["mapLayers"]["manualRoads"]["length"].GetDouble() > 0);

  // The layer's file is part of its object's fingerprint.
  const fs::path roads = root / "walked" / "Vagar.shp";
  fs::last_write_time(roads, fs::last_write_time(roads) + std::chrono::seconds(5));
  r = batch({"--quiet", "--manual-roads", "vag*.SHP", "--out", out.string(), root.string()});
  const Summary sum = readSummary(out);
  EXPECT_EQ(sum.status.at("walked"), "analysed");
  EXPECT_EQ(sum.status.at("plain"), "kept");
}

TEST(BatchSteps, BadCallsAndPlansThatAreNotThisProgramsAreRefused) {
  Scratch s;
  const fs::path root = s.path / "root", out = s.path / "out", plan = s.path / "plan.json";
  auto sim = runProcess(STANDSIM_EXE, {"--seed", "9", "--stems", "300", "--quiet", "--out", (root / "o").string()});
  ASSERT_EQ(sim.status, 0) << sim.err;
  ASSERT_EQ(batch({"--plan", plan.string(), "--out", out.string(), root.string()}).status, 0);
  const std::string good = slurp(plan);
  auto planWith = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    const fs::path p = s.path / ("plan-" + std::to_string(std::hash<std::string>{}(to)) + ".json");
    std::ofstream(p) << text;
    return p.string();
  };
  const std::string outDir = "\"outDir\": \"" + (out / "o").string() + "\"";
  const struct {
    std::vector<std::string> args;
    const char* inErr;
  } cases[] = {
      {{"--task", "0"}, "--task needs --plan PLAN.json"},
      {{"--collect"}, "--collect needs --plan PLAN.json"},
      {{"--task", "0", "--collect", "--plan", plan.string()}, "two steps"},
      {{"--task", "0", "--plan", plan.string(), root.string()}, "given when the plan is written"},
      {{"--collect", "--html", "--plan", plan.string()}, "given when the plan is written"},
      {{"--tasks-per-job", "2", root.string()}, "--tasks-per-job goes with --task or --collect"},
      {{"--task", "one", "--plan", plan.string()}, "--task takes"},
      {{"--task", "0", "--tasks-per-job", "0", "--plan", plan.string()}, "--tasks-per-job takes"},
      {{"--map-image", "maps/a.jpg", root.string()}, "not a path"},
      {{"--plan", plan.string(), "--jobs", "2", root.string()}, "--jobs is for"},
      {{"--task", "0", "--plan", (s.path / "none.json").string()}, "none.json"},
      {{"--task", "0", "--plan", planWith("{", "[")}, "is no batch plan"},
      {{"--task", "0", "--plan", planWith("\"version\": \"", "\"version\": \"0.0.")}, "was written by quorvik 0.0."},
      {{"--task", "0", "--plan", planWith(outDir, "\"outDir\": \"/tmp\"")}, "is not below"},
      {{"--task", "0", "--plan", planWith(outDir, "\"outDir\": \"" + out.string() + "/../elsewhere\"")}, "is not below"},
      {{"--task", "1", "--plan", plan.string()}, "task 1 is beyond the plan's 1 objects"},
      // a task number whose first object would not fit in a number at all
      {{"--task", "9223372036854775807", "--tasks-per-job", "2", "--plan", plan.string()}, "is beyond the plan's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.inErr);
    auto r = batch(c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
  }
  // Nothing was written for a refused plan.
  EXPECT_FALSE(fs::exists(out / "o" / "batch-state.json"));
  EXPECT_FALSE(fs::exists(s.path / "elsewhere"));
}

}  // namespace
