// The position quality in the report, its message, and its columns in the
// batch summary, on simulated objects with a steady and an erring receiver.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_process.h"

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using testing::runProcess;
using testing::slurp;

struct Scratch {
  fs::path path;
  Scratch() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("quorvik-gnss-" + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::vector<std::string> hprFiles(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".hpr") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// One object of 400 stems in two files, its receiver erring `sigma` m per axis.
void simulate(const fs::path& out, const char* sigma) {
  auto r = runProcess(STANDSIM_EXE, {"--seed", "5", "--stems", "400", "--files", "2", "--gps-sigma", sigma, "--quiet",
                                     "--out", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
}

TEST(GnssReport, VerdictPerFileAndObjectAndOneMessageWhenPoor) {
  Scratch s;
  const struct {
    const char* sigma;
    const char* verdict;
  } cases[] = {{"1.5", "good"}, {"6", "poor"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sigma);
    const fs::path dir = s.path / c.sigma;
    simulate(dir, c.sigma);
    std::vector<std::string> args{"analyse", "--quiet", "--lang", "en", "--json", "-"};
    for (const auto& f : hprFiles(dir)) args.push_back(f);
    auto r = runProcess(QUORVIK_EXE, args);
    ASSERT_EQ(r.status, 0) << r.err;
    rapidjson::Document d;
    d.Parse(r.out.c_str());
    ASSERT_TRUE(d.IsObject() && d.HasMember("gnss")) << r.out.substr(0, 200);
    const auto& g = d["gnss"];
    EXPECT_STREQ(g["verdict"].GetString(), c.verdict);
    EXPECT_EQ(g["stems"].GetInt(), d["stems"]["accepted"].GetInt());
    EXPECT_EQ(g["craneReach"].GetInt(), 9);
    for (const char* k : {"medianSpotStep", "p90SpotStep", "withoutPositionShare", "meanStep"})
      EXPECT_TRUE(g[k].IsNumber()) << k;
    EXPECT_LE(g["medianSpotStep"].GetDouble(), g["p90SpotStep"].GetDouble());

    // One entry per file read, named as the object's files are, their stems adding up to the object's.
    const auto& files = g["files"];
    ASSERT_EQ(files.Size(), 2u);
    ASSERT_EQ(d["object"]["files"].Size(), 2u);
    int stems = 0;
    for (rapidjson::SizeType i = 0; i < files.Size(); ++i) {
      EXPECT_STREQ(files[i]["file"].GetString(), d["object"]["files"][i].GetString());
      EXPECT_STREQ(files[i]["verdict"].GetString(), c.verdict);
      stems += files[i]["stems"].GetInt();
    }
    EXPECT_EQ(stems, g["stems"].GetInt());

    // A poor receiver is said once, naming its figure; a good one not at all.
    int said = 0;
    for (const auto& m : d["messages"].GetArray()) {
      const std::string text = m.GetString();
      if (text.find("GNSS positions") == std::string::npos) continue;
      ++said;
      EXPECT_EQ(text.rfind("Poor GNSS positions in " + std::string(d["object"]["caption"].GetString()) + ": ", 0), 0u)
          << text;
    }
    EXPECT_EQ(said, std::string(c.verdict) == "poor" ? 1 : 0);
    EXPECT_EQ(r.err.find("Poor GNSS positions") != std::string::npos, said == 1)
        << "messages are printed on standard error too: " << r.err;
  }
}

// The steadier machine track rewrites the positions; the position quality
// still tells the receiver's own, as without it.
TEST(GnssReport, TheSteadierTrackLeavesTheReceiversFigures) {
  Scratch s;
  auto sim = runProcess(STANDSIM_EXE, {"--seed", "6", "--stems", "600", "--gps-wander", "2.4", "--gps-jitter", "3.2",
                                       "--quiet", "--out", s.path.string()});
  ASSERT_EQ(sim.status, 0) << sim.err;
  rapidjson::Document reports[2];
  std::string texts[2];
  for (int smoothed = 0; smoothed < 2; ++smoothed) {
    std::vector<std::string> args{"analyse", "--quiet", "--json", "-"};
    if (smoothed) args.insert(args.end(), {"--set", "cbUtjamnaPositioner=true"});
    const std::vector<std::string> files = hprFiles(s.path);  // the first analysis renames them
    args.insert(args.end(), files.begin(), files.end());
    auto r = runProcess(QUORVIK_EXE, args);
    ASSERT_EQ(r.status, 0) << r.err;
    texts[smoothed] = r.out;
    reports[smoothed].Parse(texts[smoothed].c_str());
    ASSERT_TRUE(reports[smoothed].IsObject() && reports[smoothed].HasMember("gnss"));
  }
  ASSERT_TRUE(reports[1]["stems"].HasMember("smoothedTrack"));
  ASSERT_TRUE(reports[1]["stems"]["smoothedTrack"]["smoothed"].GetBool()) << "the track was smoothed";
  EXPECT_STREQ(reports[0]["gnss"]["verdict"].GetString(), "poor");
  EXPECT_TRUE(reports[0]["gnss"] == reports[1]["gnss"]);
}

// A small real file whose machine records its receiver's precision and
// satellites: too few stems for a verdict, the receiver's own figures shown;
// a file without them gives null.
TEST(GnssReport, TooFewStemsAndTheReceiversOwnFigures) {
  Scratch s;
  const struct {
    const char* file;
    bool recorded;
  } cases[] = {{"HPR_V0201_MaxiXplorer_0310_20170309.hpr", true}, {"HPR_V0306_TimberMaticH_021015_20241119.hpr", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path copy = s.path / c.file;
    fs::copy_file(fs::path(QUORVIK_TEST_DATA) / "hpr" / c.file, copy);
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
    auto r = runProcess(QUORVIK_EXE, {"analyse", "--quiet", "--no-stem-correction", "--json", "-", copy.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    rapidjson::Document d;
    d.Parse(r.out.c_str());
    ASSERT_TRUE(d.IsObject() && d.HasMember("gnss"));
    const auto& g = d["gnss"];
    EXPECT_STREQ(g["verdict"].GetString(), "too few");
    EXPECT_LT(g["stems"].GetInt(), 120);
    EXPECT_EQ(g["gpsPrecision"].IsNumber(), c.recorded);
    EXPECT_EQ(g["satellites"].IsNumber(), c.recorded);
    if (c.recorded) {
      EXPECT_GT(g["gpsPrecision"].GetDouble(), 0.0);
      EXPECT_GT(g["satellites"].GetDouble(), 1.0);
    }
    for (const auto& m : d["messages"].GetArray())
      EXPECT_EQ(std::string(m.GetString()).find("GNSS"), std::string::npos) << m.GetString();
  }
}

TEST(GnssReport, BatchSummaryEndsWithTheVerdictAndItsFigures) {
  Scratch s;
  simulate(s.path / "root" / "steady", "1.5");
  simulate(s.path / "root" / "erring", "6");
  const fs::path out = s.path / "out";
  auto r = runProcess(QUORVIK_EXE, {"batch", "--quiet", "--jobs", "2", "--out", out.string(), (s.path / "root").string()});
  ASSERT_EQ(r.status, 0) << r.err;

  const std::string csv = slurp(out / "summary.csv");
  const std::string header = csv.substr(0, csv.find('\n'));
  // Existing readers find their columns where they were: the new ones come last.
  EXPECT_EQ(header.rfind("object,status,contract,startDate,files,stems,areaHa,calcAreas,", 0), 0u) << header;
  const std::string tail = ",failure,gnssVerdict,gnssMedianSpotStep,gnssP90SpotStep,gnssJumps,gnssWithoutPositionPercent";
  ASSERT_GE(header.size(), tail.size());
  EXPECT_EQ(header.substr(header.size() - tail.size()), tail);
  // Rows in name order: erring, steady; the failure cell is empty, the verdict follows it.
  EXPECT_NE(csv.find(",,poor,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",,good,"), std::string::npos) << csv;
  EXPECT_LT(csv.find(",,poor,"), csv.find(",,good,"));

  rapidjson::Document d;
  const std::string json = slurp(out / "summary.json");
  d.Parse(json.c_str());
  ASSERT_TRUE(d.IsObject());
  for (const auto& o : d["objects"].GetArray()) {
    const std::string object = o["object"].GetString();
    SCOPED_TRACE(object);
    rapidjson::Document report;
    const std::string text = slurp(out / object / "report.json");
    report.Parse(text.c_str());
    ASSERT_TRUE(report.IsObject());
    EXPECT_STREQ(o["gnssVerdict"].GetString(), report["gnss"]["verdict"].GetString());
    EXPECT_DOUBLE_EQ(o["gnssP90SpotStep"].GetDouble(), report["gnss"]["p90SpotStep"].GetDouble());
    EXPECT_DOUBLE_EQ(o["gnssJumps"].GetDouble(), report["gnss"]["jumps"].GetDouble());
  }
}

}  // namespace
}  // namespace quorvik
