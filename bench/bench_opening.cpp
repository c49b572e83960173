// Times the opening of simulated objects of several sizes, stage by stage,
// beside the time pugixml alone needs to parse the same files, and the
// stem-correction processing; reports the opening's peak memory beside the
// files' size. Objects come from the simulator (standsim).
//
//   bench_opening --standsim PATH [--work DIR] [--runs N] [--sizes 5000,20000,100000]
//                 [--parts open,process,full,whole] [--files N]
//
// "whole" opens the files as the machine wrote them, with the processing
// and every stage, as a user does. --files N writes each object in N files
// (one for each 4 000 stems by default; --files 1 gives one large file).
//
// Figures are medians over the runs, with the fastest run beside them; ratios
// are the ones to compare across machines. Each run times pugixml parsing the
// files right before the opening, and "run ratio" is the median over the runs
// of opening / parse of the same run: on a shared machine whose speed drifts
// from minute to minute it moves less than the ratio of the medians.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "workspace/childform.h"
#include "harvest/hprdocument.h"
#include "common/numtext.h"
#include "platform/stemcorrection.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace quorvik;

namespace {

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<fs::path> hprFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".hpr") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::uintmax_t totalSize(const std::vector<fs::path>& files) {
  std::uintmax_t n = 0;
  for (const auto& f : files) n += fs::file_size(f);
  return n;
}

// pugixml alone: read each file and parse it in place.
double parseOnly(const std::vector<fs::path>& files) {
  auto t0 = Clock::now();
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<char> buf(static_cast<size_t>(fs::file_size(f)));
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(buf.data(), buf.size())) std::fprintf(stderr, "parse failed: %s\n", f.c_str());
  }
  return seconds(t0, Clock::now());
}

// What a workspace needs around it: messages recorded, settings in memory,
// no waits.
struct Surroundings {
  RecordingSink sink;
  MemoryStore store;
  TSettingsForm settings;
  Surroundings() { settings.FormCreate(store, 1); }
  TWorkspaceEnv env() {
    TWorkspaceEnv e;
    e.sink = &sink;
    e.store = &store;
    e.settings = &settings;
    e.sleep = [](int) {};
    return e;
  }
};

struct OpeningTimes {
  std::map<std::string, double> stage;  // seconds per phase
  double total = 0;
  size_t stems = 0;
};

OpeningTimes openOnce(const std::vector<fs::path>& files) {
  Surroundings around;
  TWorkspaceEnv env = around.env();
  OpeningTimes t;
  auto start = Clock::now();
  TChildForm w(env);
  // The reading of each document as the opening does it, phase by phase.
  for (size_t i = 0; i < files.size(); ++i) {
    if (i + 1 == files.size()) w.calcRemaining = true;
    auto a = Clock::now();
    HprDocument doc;
    const quorvik::FileResult loaded = loadHprDocument(files[i], doc);
    if (!loaded) std::fprintf(stderr, "%s\n", loaded.reason.c_str());
    auto b = Clock::now();
    w.ReadHpr(doc);
    auto c = Clock::now();
    w.ReadStems(doc);
    auto d = Clock::now();
    w.hprList.push_back(files[i]);
    t.stage["load"] += seconds(a, b);
    t.stage["ReadHpr"] += seconds(b, c);
    t.stage["ReadStems (with direction and grid)"] += seconds(c, d);
  }
  std::string current;
  auto mark = Clock::now();
  w.onStage = [&](const std::string& s) {
    auto now = Clock::now();
    if (!current.empty()) t.stage[current] += seconds(mark, now);
    current = s;
    mark = now;
  };
  w.PresentHpr();
  if (!current.empty()) t.stage[current] += seconds(mark, Clock::now());
  t.total = seconds(start, Clock::now());
  t.stems = w.stems.size();
  return t;
}

// Peak memory of an opening in a child process, in bytes.
long peakMemoryOfOpening(const std::vector<fs::path>& files) {
  pid_t pid = fork();
  if (pid == 0) {
    openOnce(files);
    _exit(0);
  }
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  return ru.ru_maxrss * 1024L;
}

// The whole opening with every stage (the files carry the stem-correction
// results, so the calculation areas, the prognosis and the key figures run),
// then each rerun a user triggers in the window.
struct FullTimes {
  double opening = 0;
  std::map<std::string, double> rerun;
};

FullTimes openFullAndRerun(const std::vector<fs::path>& processed) {
  Surroundings around;
  TWorkspaceEnv env = around.env();
  FullTimes t;
  auto a = Clock::now();
  TChildForm w(env);
  w.OpenFiles(processed);  // already processed: nothing is renamed
  t.opening = seconds(a, Clock::now());
  auto time = [&](const char* what, auto&& f) {
    auto b = Clock::now();
    f();
    t.rerun[what] = seconds(b, Clock::now());
  };
  time("Enter in the grid size (14 m)", [&] { w.edKvadratstorlekKeyPress("14"); });
  time("Enter in a strip road setting", [&] { w.LblEdStamAvstKeyPress("11"); });
  time("the density button", [&] { w.BtnBerTathetClick(); });
  time("TrackBar2 to 3", [&] { w.TrackBar2Change(3); });
  return t;
}

// Fresh copies of the files in scratch, not timed.
std::vector<fs::path> freshCopies(const std::vector<fs::path>& files, const fs::path& scratch) {
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::vector<fs::path> copies;
  for (const auto& f : files) {
    copies.push_back(scratch / f.filename());
    fs::copy_file(f, copies.back());
  }
  return copies;
}

// What a user waits for: the opening of files as they come from the machine,
// with the stem-correction processing and every stage.
double openWhole(const std::vector<fs::path>& copies, const fs::path& scratch) {
  Surroundings around;
  around.sink.defaultAnswer = Button::Cancel;  // a very large file is opened, not abandoned
  KestromProcessor processor;
  TWorkspaceEnv env = around.env();
  env.processor = &processor;
  env.programFolder = scratch;
  auto a = Clock::now();
  TChildForm w(env);
  w.OpenFiles(copies);
  const double s = seconds(a, Clock::now());
  if (w.unprocessedFiles.size() || w.readFiles.size() != copies.size())
    throw std::runtime_error("the whole opening did not process and read every file");
  return s;
}

// Peak memory of the whole opening in a child process, in bytes.
long peakMemoryOfWhole(const std::vector<fs::path>& files, const fs::path& scratch) {
  const std::vector<fs::path> copies = freshCopies(files, scratch);
  pid_t pid = fork();
  if (pid == 0) {
    openWhole(copies, scratch);
    _exit(0);
  }
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  return ru.ru_maxrss * 1024L;
}

double processOnce(const std::vector<fs::path>& files, const fs::path& scratch) {
  const std::vector<fs::path> copies = freshCopies(files, scratch);
  KestromProcessor p;
  auto t0 = Clock::now();
  for (const auto& f : copies)
    if (const ProcessResult r = p.ProcessFile(scratch / stemCorrectionSettingsFile, f); !r)
      throw std::runtime_error(r.message);  // a timing of a failed processing would mean nothing
  return seconds(t0, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  std::string standsim;
  fs::path work = fs::temp_directory_path() / "quorvik-bench";
  int runs = 5;
  std::vector<int> sizes = {5000, 20000, 100000};
  std::string parts = "open,process,full,whole";
  int filesPerObject = 0;  // 0: one file for each 4 000 stems
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--standsim") standsim = v;
    else if (a == "--work") work = v;
    else if (a == "--runs") runs = std::max(1, std::atoi(v.c_str()));
    else if (a == "--parts") parts = v;
    else if (a == "--files") filesPerObject = std::max(1, std::atoi(v.c_str()));
    else if (a == "--sizes") {
      sizes.clear();
      for (size_t p = 0; p < v.size();) {
        size_t q = v.find(',', p);
        sizes.push_back(std::atoi(v.substr(p, q - p).c_str()));
        p = q == std::string::npos ? v.size() : q + 1;
      }
    }
  }
  if (standsim.empty()) {
    std::fprintf(stderr,
                 "usage: bench_opening --standsim PATH [--work DIR] [--runs N] [--sizes a,b,c] "
                 "[--parts open,process,full,whole] [--files N]\n");
    return 2;
  }
  fs::create_directories(work);
  const bool doOpen = parts.find("open") != std::string::npos;
  const bool doProcess = parts.find("process") != std::string::npos;
  const bool doFull = parts.find("full") != std::string::npos;
  const bool doWhole = parts.find("whole") != std::string::npos;
  std::printf("%-8s %-44s %9s %9s %8s %9s\n", "stems", "phase", "median s", "min s", "x parse", "run ratio");
  for (int n : sizes) {
    const int fileCount = filesPerObject ? filesPerObject : std::max(1, n / 4000);
    fs::path dir = work / ("object-" + std::to_string(n) + (filesPerObject ? "-in-" + std::to_string(fileCount) : ""));
    if (!fs::exists(dir)) {
      std::string cmd = "'" + standsim + "' --seed 1 --stems " + std::to_string(n) + " --files " +
                        std::to_string(fileCount) + " --out '" + dir.string() + "' >/dev/null";
      if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "standsim failed for %d stems\n", n);
        return 1;
      }
    }
    auto files = hprFiles(dir);
    // Figures of one phase over the runs: median, fastest, median ratio to
    // the parse of the same run.
    auto row = [&](const std::string& what, const std::vector<double>& v, const std::vector<double>& base) {
      std::vector<double> ratios;
      for (size_t r = 0; r < v.size() && r < base.size(); ++r)
        if (base[r] > 0) ratios.push_back(v[r] / base[r]);
      const double b = median(base);
      std::printf("%-8d %-44s %9.4f %9.4f %8.2f %9.2f\n", n, what.c_str(), median(v),
                  v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()), b > 0 ? median(v) / b : 0.0,
                  median(ratios));
    };
    std::vector<double> parse, open, proc, procParse;
    std::map<std::string, std::vector<double>> stages;
    size_t stems = 0;
    if (doOpen || doProcess) {
      for (int r = 0; r < runs; ++r) {
        parse.push_back(parseOnly(files));
        if (doOpen) {
          auto t = openOnce(files);
          open.push_back(t.total);
          stems = t.stems;
          for (auto& [k, v] : t.stage) stages[k].push_back(v);
        }
        if (doProcess) {
          procParse.push_back(parseOnly(files));
          proc.push_back(processOnce(files, work / "scratch"));
        }
      }
      row("pugixml parse only", parse, parse);
      for (auto& [k, v] : stages) row("  " + k, v, parse);
      if (doOpen) row("opening (all of the above)", open, parse);
      if (doProcess) row("stem-correction processing", proc, procParse);
    }
    if (doFull) {
      // Processed copies for the whole opening with every stage; they are
      // larger than the originals, so they are parsed for their own ratio.
      fs::path full = work / ("processed-" + dir.filename().string());
      if (!fs::exists(full)) processOnce(files, full);
      std::vector<fs::path> processed = hprFiles(full);
      std::vector<double> fullParse, fullOpen;
      std::map<std::string, std::vector<double>> reruns;
      for (int r = 0; r < runs; ++r) {
        fullParse.push_back(parseOnly(processed));
        auto ft = openFullAndRerun(processed);
        fullOpen.push_back(ft.opening);
        for (auto& [k, v] : ft.rerun) reruns[k].push_back(v);
      }
      row("pugixml parse only (processed files)", fullParse, fullParse);
      row("opening with every stage (processed files)", fullOpen, fullParse);
      const double fo = median(fullOpen);
      for (auto& [k, v] : reruns)
        std::printf("%-8d %-44s %9.4f %9.4f %8.2f  x opening %.3f\n", n, ("  rerun: " + k).c_str(), median(v),
                    *std::min_element(v.begin(), v.end()), median(fullParse) > 0 ? median(v) / median(fullParse) : 0.0,
                    fo > 0 ? median(v) / fo : 0.0);
    }
    if (doWhole) {
      // The files as the machine wrote them, processed and opened with every
      // stage, beside a parse of the same files right before.
      std::vector<double> wholeParse, whole;
      for (int r = 0; r < runs; ++r) {
        const std::vector<fs::path> copies = freshCopies(files, work / "scratch");
        wholeParse.push_back(parseOnly(files));
        whole.push_back(openWhole(copies, work / "scratch"));
      }
      row("pugixml parse only (files as written)", wholeParse, wholeParse);
      row("opening with processing and every stage", whole, wholeParse);
      const long peak = peakMemoryOfWhole(files, work / "scratch");
      const auto bytes = totalSize(files);
      std::printf("%-8d %-40s %10.1f MB  files %.1f MB  ratio %.2f\n", n, "peak memory, processing and every stage",
                  peak / 1e6, bytes / 1e6, bytes ? static_cast<double>(peak) / static_cast<double>(bytes) : 0.0);
    }
    if (!doOpen) continue;
    long peak = peakMemoryOfOpening(files);
    auto bytes = totalSize(files);
    std::printf("%-8d %-40s %10.1f MB  files %.1f MB  ratio %.2f  (%zu stems accepted)\n", n, "peak memory of opening",
                peak / 1e6, bytes / 1e6, bytes ? static_cast<double>(peak) / static_cast<double>(bytes) : 0.0, stems);
  }
  fs::remove_all(work / "scratch");
  return 0;
}
