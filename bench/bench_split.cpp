// Times the cutting of an aggregated production file into chunks beside a
// bare scan of the same file with the pull parser (a loop of
// xmlTextReaderRead, nothing else), the cutting's peak memory beside the
// file's size, and the conversion of a classic pri file.
//
//   bench_split --standsim PATH [--work DIR] [--runs N] [--stems N] [--pri FILE]
//
// The aggregated file comes from the simulator (--aggregate); 15 500 stems
// give about 60 MB. Figures are medians over the runs, with the fastest run
// beside them; the ratio is the median cutting time over the median scan
// time. The peak memory is that of a child process that only cuts.
#include <libxml/xmlreader.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harvest/chunks.h"
#include "platform/priconverter.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

long scan(const fs::path& file) {
  xmlTextReaderPtr r = xmlReaderForFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_HUGE);
  long nodes = 0;
  while (xmlTextReaderRead(r) == 1) ++nodes;
  xmlFreeTextReader(r);
  return nodes;
}

void clearFolder(const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
}

}  // namespace

int main(int argc, char** argv) {
  std::string standsim, pri = "tests/data/classic/pri_JD_Timbermatic_2_1_18_20190401.pri";
  fs::path work = fs::temp_directory_path() / "quorvik-bench-split";
  int runs = 5;
  long stems = 15500;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--standsim") standsim = v;
    else if (a == "--work") work = v;
    else if (a == "--runs") runs = std::max(1, std::atoi(v.c_str()));
    else if (a == "--stems") stems = std::atol(v.c_str());
    else if (a == "--pri") pri = v;
    else if (a == "--cut-once") {
      // child mode: cut one file into a folder, nothing else
      quorvik::CutResult r = quorvik::cutBatch({v}, quorvik::ChunkNaming::Sort, argv[i + 2]);
      return r.errors.empty() ? 0 : 1;
    }
  }
  if (standsim.empty()) {
    std::fprintf(stderr, "usage: bench_split --standsim PATH [--work DIR] [--runs N] [--stems N] [--pri FILE]\n");
    return 2;
  }
  fs::create_directories(work);
  fs::path simDir = work / "sim";
  std::string cmd = "'" + standsim + "' --seed 7 --aggregate --quiet --overwrite --stems " + std::to_string(stems) +
                    " --out '" + simDir.string() + "'";
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "standsim failed\n");
    return 1;
  }
  fs::path file;
  for (auto& e : fs::directory_iterator(simDir))
    if (e.path().extension() == ".hpr") file = e.path();
  const double mb = static_cast<double>(fs::file_size(file)) / 1e6;
  std::printf("aggregated file: %s, %.1f MB, %ld stems\n", file.filename().c_str(), mb, stems);

  std::vector<double> scanTimes, cutTimes;
  fs::path out = work / "chunks";
  for (int run = 0; run < runs; ++run) {
    auto t0 = Clock::now();
    scan(file);
    auto t1 = Clock::now();
    clearFolder(out);
    auto t2 = Clock::now();
    quorvik::CutResult r = quorvik::cutBatch({file}, quorvik::ChunkNaming::Sort, out);
    auto t3 = Clock::now();
    if (!r.errors.empty()) {
      std::fprintf(stderr, "%s\n", r.errors.front().c_str());
      return 1;
    }
    scanTimes.push_back(seconds(t0, t1));
    cutTimes.push_back(seconds(t2, t3));
  }
  const double scanMedian = median(scanTimes), cutMedian = median(cutTimes);
  std::printf("bare xmlTextReaderRead scan: median %.3f s (fastest %.3f)\n", scanMedian,
              *std::min_element(scanTimes.begin(), scanTimes.end()));
  std::printf("cutting into chunks:        median %.3f s (fastest %.3f), ratio %.2f\n", cutMedian,
              *std::min_element(cutTimes.begin(), cutTimes.end()), cutMedian / scanMedian);

  // peak memory of a process that only cuts
  clearFolder(out);
  pid_t pid = fork();
  if (pid == 0) {
    execl(argv[0], argv[0], "--cut-once", file.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const double peakMb = static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6;
  std::printf("cutting peak memory: %.1f MB, %.2f x the file (exit %d)\n", peakMb, peakMb / mb, WEXITSTATUS(status));

  // the pri conversion
  std::vector<double> convTimes;
  fs::path priDir = work / "pri";
  for (int run = 0; run < runs; ++run) {
    clearFolder(priDir);
    fs::copy_file(pri, priDir / "object.pri");
    quorvik::ClassicPriConverter converter;
    auto t0 = Clock::now();
    quorvik::ConvertResult c = converter.Convert(priDir / "object.pri");
    auto t1 = Clock::now();
    if (!c) {
      std::fprintf(stderr, "conversion failed: %s\n", c.result.reason.c_str());
      return 1;
    }
    convTimes.push_back(seconds(t0, t1));
  }
  std::printf("pri conversion (%s): median %.3f s (fastest %.3f)\n", fs::path(pri).filename().c_str(), median(convTimes),
              *std::min_element(convTimes.begin(), convTimes.end()));
  std::error_code ec;
  fs::remove_all(work, ec);
  return 0;
}
