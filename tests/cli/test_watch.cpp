// `quorvik watch`: a day of deliveries, one watch at a time, a clean stop,
// and nothing lost or filed twice when the watch is killed at any moment.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harvest/hprreader.h"
#include "platform/priconverter.h"
#include "run_process.h"

extern char** environ;

namespace quorvik {
namespace {

namespace fs = std::filesystem;
using testing::runProcess;
using testing::slurp;

struct Scratch {
  fs::path path;
  Scratch() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("quorvik-watch-" + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Starts a process with its output going to files; returns its id.
pid_t spawn(const std::string& exe, const std::vector<std::string>& args, const fs::path& outBase) {
  std::vector<std::string> all{exe};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = outBase.string() + ".out", err = outBase.string() + ".err";
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the process up to `limit`; its exit status, -1 when killed, -2 on time out.
int waitFor(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -2;
}

// Makes a file count as fully written: modified an hour ago.
void settle(const fs::path& p) { fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1)); }

// The stems of a delivered file: (object key, stem key) pairs.
std::vector<std::pair<int, std::int64_t>> stemsOf(const fs::path& file, const fs::path& scratch) {
  typedefsReadHpr::THprData d;
  if (file.extension() == ".pri") {
    fs::create_directories(scratch);
    fs::path copy = scratch / file.filename();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    ClassicPriConverter converter;
    ConvertResult r = converter.Convert(copy);
    EXPECT_TRUE(r.success()) << r.result.reason;
    const FileResult read = readHprFile(d, r.hprPath);
    EXPECT_TRUE(read) << read.reason;
    fs::remove(r.hprPath);
    fs::remove(copy);
  } else {
    const FileResult read = readHprFile(d, file);
    EXPECT_TRUE(read) << read.reason;
  }
  std::vector<std::pair<int, std::int64_t>> out;
  for (const auto& s : d.stem) out.emplace_back(s.objKey, s.stemKey);
  return out;
}

// Every stem filed below the folder, counted: the hpr files of the object
// folders (a pri file is counted through its conversion).
std::map<std::pair<int, std::int64_t>, int> filedStems(const fs::path& drop) {
  std::map<std::pair<int, std::int64_t>, int> stems;
  for (auto& object : fs::directory_iterator(drop)) {
    if (!object.is_directory() || object.path().filename().string().front() == '.') continue;
    for (auto& e : fs::directory_iterator(object.path())) {
      if (e.path().extension() != ".hpr") continue;
      typedefsReadHpr::THprData d;
      const FileResult read = readHprFile(d, e.path());
      EXPECT_TRUE(read) << e.path() << ": " << read.reason;
      for (const auto& s : d.stem) ++stems[{s.objKey, s.stemKey}];
    }
  }
  return stems;
}

// The production files left in the drop folder itself.
std::set<std::string> leftInDrop(const fs::path& drop) {
  std::set<std::string> out;
  for (auto& e : fs::directory_iterator(drop))
    if (e.is_regular_file() && (e.path().extension() == ".hpr" || e.path().extension() == ".pri"))
      out.insert(e.path().filename().string());
  return out;
}

// Where each delivered name lies below the drop folder, by name.
std::map<std::string, std::vector<fs::path>> filedFiles(const fs::path& drop) {
  std::map<std::string, std::vector<fs::path>> out;
  for (auto& object : fs::directory_iterator(drop)) {
    if (!object.is_directory() || object.path().filename().string().front() == '.') continue;
    for (auto& e : fs::directory_iterator(object.path())) out[e.path().filename().string()].push_back(e.path());
  }
  return out;
}

std::vector<fs::path> simulate(const fs::path& staging, const std::vector<std::string>& extra) {
  std::vector<std::string> args{"--seed", "5", "--quiet", "--out", staging.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  auto r = runProcess(STANDSIM_EXE, args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(staging))
    if (e.path().extension() == ".hpr" || e.path().extension() == ".pri") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Watch, AScriptedDayFilesEachDeliveryAndKeepsEveryReportCurrent) {
  Scratch s;
  const fs::path drop = s.path / "drop", log = s.path / "watch.jsonl";
  fs::create_directories(drop);
  auto staged = simulate(s.path / "staging", {"--objects", "3", "--files", "6", "--stems", "900", "--format", "mixed"});
  // the machines deliver in turns: the first file of each object, then the second ...
  std::stable_sort(staged.begin(), staged.end(), [](const fs::path& a, const fs::path& b) {
    return a.stem().string().substr(a.stem().string().size() - 2) < b.stem().string().substr(b.stem().string().size() - 2);
  });
  ASSERT_EQ(staged.size(), 18u);
  std::set<std::string> kinds;
  for (const auto& f : staged) kinds.insert(f.extension().string());
  ASSERT_EQ(kinds, (std::set<std::string>{".hpr", ".pri"}));

  std::map<int, std::size_t> delivered;  // stems per object key
  std::set<std::string> deliveredNames;
  for (std::size_t i = 0; i < staged.size(); ++i) {
    const auto stems = stemsOf(staged[i], s.path / "count");
    const std::string bytes = slurp(staged[i]);
    fs::rename(staged[i], drop / staged[i].filename());
    settle(drop / staged[i].filename());
    for (const auto& st : stems) ++delivered[st.first];
    deliveredNames.insert(staged[i].filename().string());

    auto r = runProcess(QUORVIK_EXE, {"watch", "--once", "--quiet", "--json-log", log.string(), drop.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(leftInDrop(drop).empty()) << "after delivery " << i;
    // the object folders hold exactly the files delivered so far, each once, bytes unchanged
    auto filed = filedFiles(drop);
    std::set<std::string> names;
    for (const auto& [name, where] : filed) {
      if (name == "report.json" || name.front() == '.' || name.find("_konverterad.hpr") != std::string::npos) continue;
      EXPECT_EQ(where.size(), 1u) << name;
      names.insert(name);
    }
    EXPECT_EQ(names, deliveredNames) << "after delivery " << i;
    EXPECT_EQ(slurp(filed[staged[i].filename().string()].front()), bytes);
    // each report counts the stems delivered for its object
    for (auto& object : fs::directory_iterator(drop)) {
      if (!object.is_directory() || object.path().filename().string().front() == '.') continue;
      rapidjson::Document report;
      report.Parse(slurp(object.path() / "report.json").c_str());
      ASSERT_FALSE(report.HasParseError()) << object.path();
      const int key = std::stoi(object.path().filename().string().substr(object.path().filename().string().rfind('_') + 1));
      EXPECT_EQ(report["stems"]["totStemCount"].GetUint64(), delivered[key]) << object.path() << " after delivery " << i;
    }
  }
  EXPECT_EQ(delivered.size(), 3u);
  // the log: one JSON object per line, every file filed and every object analysed
  std::ifstream in(log);
  std::map<std::string, int> events;
  for (std::string line; std::getline(in, line);) {
    rapidjson::Document d;
    d.Parse(line.c_str());
    ASSERT_FALSE(d.HasParseError()) << line;
    ++events[d["event"].GetString()];
  }
  EXPECT_GE(events["filed"], 18);
  EXPECT_EQ(events["analysed"], 18);
  EXPECT_EQ(events["failed"], 0);
}

TEST(Watch, OneWatchPerFolderAndACleanStopOnSigterm) {
  Scratch s;
  const fs::path drop = s.path / "drop";
  fs::create_directories(drop);
  const pid_t first = spawn(QUORVIK_EXE, {"watch", "--interval", "0.2", drop.string()}, s.path / "first");
  ASSERT_GT(first, 0);
  // the first holds the lock once its state folder exists
  for (int i = 0; i < 200 && !fs::exists(drop / ".quorvik" / "watch.lock"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto second = runProcess(QUORVIK_EXE, {"watch", "--once", drop.string()});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("another watch runs"), std::string::npos) << second.err;
  // a file delivered meanwhile is filed by the running watch
  std::ofstream(drop / "x.txt") << "not a production file";
  kill(first, SIGTERM);
  EXPECT_EQ(waitFor(first, std::chrono::seconds(5)), 0);
  auto after = runProcess(QUORVIK_EXE, {"watch", "--once", drop.string()});
  EXPECT_EQ(after.status, 0) << after.err;  // the lock went with the process

  struct Case {
    std::vector<std::string> args;
    int status;
    const char* inErr;
  } cases[] = {
      {{"watch"}, 2, "give one folder"},
      {{"watch", "--interval", "0", drop.string()}, 2, "--interval needs a positive number"},
      {{"watch", "--limit-mb", "-3", drop.string()}, 2, "--limit-mb needs a whole number"},
      {{"watch", "--bogus", drop.string()}, 2, "unknown option --bogus"},
      {{"watch", "--once", (s.path / "none").string()}, 1, "no folder"},
  };
  for (const auto& c : cases) {
    auto r = runProcess(QUORVIK_EXE, c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
  }
  auto help = runProcess(QUORVIK_EXE, {"watch", "--help"});
  EXPECT_NE(help.out.find("--json-log FILE"), std::string::npos);
}

// With --html every analysed object gets its report page, and the folder an
// index page that lists the objects analysed so far, linking to each page;
// the page, a user's note and a user's folder at the top of the monitored
// folder are never taken for a delivery, and the user's folder is no object.
TEST(Watch, WithHtmlEachObjectGetsItsPageAndTheFolderAnIndexOfThem) {
  Scratch s;
  const fs::path drop = s.path / "drop";
  fs::create_directories(drop / "arkiv");
  std::ofstream(drop / "notes.txt") << "keep me";
  std::ofstream(drop / "arkiv" / "old.txt") << "keep me too";
  auto staged = simulate(s.path / "staging", {"--objects", "2", "--files", "1", "--area", "1"});
  ASSERT_EQ(staged.size(), 2u);
  auto objectFolders = [&] {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(drop))
      if (e.is_directory() && e.path().filename() != "arkiv" && e.path().filename().string().front() != '.')
        out.insert(e.path().filename().string());
    return out;
  };
  auto tick = [&] {
    auto r = runProcess(QUORVIK_EXE, {"watch", "--once", "--quiet", "--html", "--lang", "en", drop.string()});
    EXPECT_EQ(r.status, 0) << r.err;
  };
  for (std::size_t delivered = 1; delivered <= staged.size(); ++delivered) {
    SCOPED_TRACE(delivered);
    fs::rename(staged[delivered - 1], drop / staged[delivered - 1].filename());
    settle(drop / staged[delivered - 1].filename());
    tick();
    const std::set<std::string> objects = objectFolders();
    ASSERT_EQ(objects.size(), delivered);
    const std::string index = slurp(drop / "index.html");
    ASSERT_NE(index.find("data-status=\"analysed\""), std::string::npos) << index.substr(0, 400);
    for (const auto& object : objects) {
      EXPECT_TRUE(fs::is_regular_file(drop / object / "report.html")) << object;
      EXPECT_NE(index.find("<a href=\"" + object + "/report.html\">" + object + "</a>"), std::string::npos) << object;
    }
    EXPECT_EQ(index.find(">arkiv<"), std::string::npos);
  }
  // A folder of the user's own with production files but no report yet is
  // pending; one whose report tells of nothing read failed. Each is named
  // without a link, since neither has a report page.
  fs::create_directories(drop / "4711_3");
  fs::copy_file(staged.front().parent_path() / "truth.json", drop / "4711_3" / "x.hpr");
  fs::create_directories(drop / "VO1_2024-01-01_9");
  std::ofstream(drop / "VO1_2024-01-01_9" / "report.json") << R"({"object":{"files":[]},"stems":{"accepted":0}})";
  // a watch started anew writes the page at its start, though nothing arrived,
  // and leaves everything where it is
  tick();
  const std::string index = slurp(drop / "index.html");
  for (const auto& [object, status] : std::map<std::string, std::string>{{"4711_3", "pending"}, {"VO1_2024-01-01_9", "failed"}}) {
    const std::size_t cell = index.find("<td>" + object + "</td>");
    ASSERT_NE(cell, std::string::npos) << object;
    const std::string row = index.substr(index.rfind("<tr data-i=", cell), 60);
    EXPECT_NE(row.find("data-status=\"" + status + "\""), std::string::npos) << row;
  }
  EXPECT_EQ(objectFolders().size(), 4u);
  EXPECT_TRUE(fs::is_regular_file(drop / "index.html"));
  EXPECT_EQ(slurp(drop / "notes.txt"), "keep me");
  EXPECT_EQ(slurp(drop / "arkiv" / "old.txt"), "keep me too");
  for (const auto& [name, where] : filedFiles(drop)) EXPECT_NE(name, "index.html") << where.front();
  // no temporary file of the page is left beside it
  for (auto& e : fs::directory_iterator(drop))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// Killed at random moments while it files, the watch, started again, ends
// with every delivered stem filed exactly once and every file's bytes intact.
void killAtRandomMoments(const std::vector<std::string>& simulation, const std::vector<std::string>& watchArgs,
                         int kills, bool wholeFiles) {
  Scratch s;
  const fs::path drop = s.path / "drop";
  fs::create_directories(drop);
  const auto staged = simulate(s.path / "staging", simulation);
  ASSERT_FALSE(staged.empty());
  std::map<std::pair<int, std::int64_t>, int> expected;
  std::map<std::string, std::string> bytes;
  for (const auto& f : staged) {
    for (const auto& st : stemsOf(f, s.path / "count")) ++expected[st];
    bytes[f.filename().string()] = slurp(f);
  }
  std::random_device rd;
  const unsigned seed = rd();
  std::mt19937 random(seed);
  std::vector<std::string> args{"watch", "--once", "--quiet"};
  args.insert(args.end(), watchArgs.begin(), watchArgs.end());
  args.push_back(drop.string());
  std::size_t next = 0;
  for (int k = 0; k < kills; ++k) {
    // a few more files arrive, then the watch starts and is killed
    for (int n = 0; n < 2 && next < staged.size(); ++n, ++next) {
      fs::rename(staged[next], drop / staged[next].filename());
      settle(drop / staged[next].filename());
    }
    const pid_t pid = spawn(QUORVIK_EXE, args, s.path / "run");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 250000)(random)));
    kill(pid, SIGKILL);
    waitFor(pid, std::chrono::seconds(10));
  }
  for (; next < staged.size(); ++next) {
    fs::rename(staged[next], drop / staged[next].filename());
    settle(drop / staged[next].filename());
  }
  auto last = runProcess(QUORVIK_EXE, args);
  EXPECT_EQ(last.status, 0) << last.err << " (seed " << seed << ")";
  EXPECT_TRUE(leftInDrop(drop).empty()) << "seed " << seed;
  EXPECT_EQ(filedStems(drop), expected) << "seed " << seed;
  if (wholeFiles) {
    auto filed = filedFiles(drop);
    for (const auto& [name, content] : bytes) {
      ASSERT_EQ(filed[name].size(), 1u) << name << " (seed " << seed << ")";
      EXPECT_EQ(slurp(filed[name].front()), content) << name << " (seed " << seed << ")";
    }
  }
}

TEST(Watch, KilledAtRandomMomentsLosesNothingAndFilesNothingTwice) {
  killAtRandomMoments({"--objects", "3", "--files", "8", "--stems", "1200", "--format", "mixed"}, {}, 14, true);
}

TEST(Watch, KilledWhileCuttingAggregatedFilesLosesNothingAndFilesNothingTwice) {
  killAtRandomMoments({"--objects", "1", "--stems", "9000", "--aggregate"},
                      {"--installation", "AggregatedFile=1"}, 6, false);
}

}  // namespace
}  // namespace quorvik

namespace quorvik {
namespace {

// The report of an object cannot be written (a folder lies under its name,
// as a full disk would refuse it): the object stays pending, the log says
// that writing failed and why, and once the way is free the next tick
// writes the report without a new delivery.
TEST(Watch, AnObjectWhoseReportCannotBeWrittenStaysPendingUntilItIsWritten) {
  Scratch s;
  const fs::path drop = s.path / "drop", log = s.path / "watch.jsonl";
  fs::create_directories(drop);
  auto staged = simulate(s.path / "staging", {"--objects", "1", "--files", "2", "--stems", "300"});
  ASSERT_EQ(staged.size(), 2u);
  auto deliver = [&](const fs::path& f) {
    fs::rename(f, drop / f.filename());
    settle(drop / f.filename());
  };
  auto once = [&] {
    return runProcess(QUORVIK_EXE, {"watch", "--once", "--quiet", "--json-log", log.string(), drop.string()});
  };
  deliver(staged[0]);
  ASSERT_EQ(once().status, 0);
  fs::path object;
  for (auto& e : fs::directory_iterator(drop))
    if (e.is_directory() && e.path().filename().string().front() != '.') object = e.path();
  ASSERT_TRUE(fs::exists(object / "report.json"));

  fs::remove(object / "report.json");
  fs::create_directory(object / "report.json");
  deliver(staged[1]);
  EXPECT_EQ(once().status, 1);
  EXPECT_NE(slurp(drop / ".quorvik" / "watch-state").find("pending\t" + object.filename().string()), std::string::npos);
  const std::string logText = slurp(log);
  EXPECT_NE(logText.find("the report could not be written"), std::string::npos) << logText;

  fs::remove(object / "report.json");
  ASSERT_EQ(once().status, 0);
  rapidjson::Document report;
  report.Parse(slurp(object / "report.json").c_str());
  ASSERT_FALSE(report.HasParseError());
  EXPECT_EQ(report["stems"]["totStemCount"].GetUint64(), 300u);
  EXPECT_EQ(slurp(drop / ".quorvik" / "watch-state").find("pending\t"), std::string::npos);
}

}  // namespace
}  // namespace quorvik
