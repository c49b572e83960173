// Times the monitored folder's idle tick: a folder of catalogued objects (500
// by default, each with a few production files and a report) and nothing
// new, as the timer meets it most of the day. Also times the first tick of
// a new process (it reads the state the last run left) and the size check
// over the same folder.
//
//   bench_watch [--objects N] [--runs N] [--work DIR]
//
// Figures are medians over the runs, with the fastest run beside them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/messagesink.h"
#include "monitor/monitoredfolder.h"
#include "monitor/sizelimit.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void row(const char* what, const std::vector<double>& times) {
  std::printf("%-34s median %8.3f ms   fastest %8.3f ms\n", what, median(times),
              *std::min_element(times.begin(), times.end()));
}

}  // namespace

int main(int argc, char** argv) {
  int objects = 500, runs = 21;
  fs::path work = fs::temp_directory_path() / "quorvik-bench-watch";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--objects" && i + 1 < argc)
      objects = std::atoi(argv[++i]);
    else if (a == "--runs" && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (a == "--work" && i + 1 < argc)
      work = argv[++i];
    else {
      std::fprintf(stderr, "usage: bench_watch [--objects N] [--runs N] [--work DIR]\n");
      return 2;
    }
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work);
  // the catalogued objects: three chunk files and a report each, and the marker
  const std::string body(20000, 'x');
  for (int i = 1; i <= objects; ++i) {
    const fs::path o = work / ("VO4711_2024-04-30_" + std::to_string(i));
    fs::create_directories(o);
    for (int f = 0; f < 3; ++f) std::ofstream(o / ("Quorvik_4711_Stm_" + std::to_string(f * 4000 + 1) + ".hpr")) << body;
    std::ofstream(o / "report.json") << "{}";
    std::ofstream(o / quorvik::objectFolderMarker).close();
  }
  std::ofstream(work / "notes.txt") << "not a production file";

  quorvik::RecordingSink sink;
  quorvik::MonitorSettings settings;
  settings.folder = work;
  settings.limitSize = true;
  settings.limitMb = 100000;

  std::vector<double> first, idle, size;
  for (int r = 0; r < runs; ++r) {
    quorvik::MonitoredFolder m(settings, sink);
    auto t0 = Clock::now();
    m.tick();
    auto t1 = Clock::now();
    first.push_back(ms(t0, t1));
    for (int k = 0; k < 5; ++k) {
      auto a = Clock::now();
      quorvik::TickResult t = m.tick();
      auto b = Clock::now();
      idle.push_back(ms(a, b));
      if (t.filed != 0 || !t.objects.empty()) {
        std::fprintf(stderr, "bench_watch: the idle tick found work\n");
        return 1;
      }
    }
    auto a = Clock::now();
    quorvik::enforceSizeLimit(work, std::uintmax_t{100000} << 20);
    size.push_back(ms(a, Clock::now()));
  }
  std::printf("%d catalogued objects, %d runs\n", objects, runs);
  row("idle tick", idle);
  row("first tick of a new process", first);
  row("size check (nothing to delete)", size);
  fs::remove_all(work, ec);
  return 0;
}
