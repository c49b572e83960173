// Times opening a simulated object in the analysis window (on the offscreen
// platform, until the map tab is drawn) beside the command's analysis of the
// same files, and a change of unit and of map layer in the window, each
// until the map is drawn again.
//
//   bench_window --standsim PATH [--stems 100000] [--runs 5] [--work DIR]
//
// The object is processed by the stem-correction processor once before the
// timed runs, so both sides read the same processed files.
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysiswindow.h"
#include "cli.h"
#include "common/messagesink.h"
#include "maptab.h"
#include "platform/stemcorrection.h"
#include "plotview.h"
#include "settings/installationstore.h"
#include "settings/settingsform.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace quorvik;

namespace {

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::vector<fs::path> hprFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".hpr") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The command's analysis of the files, in this process.
double timeCommand(const std::vector<fs::path>& files) {
  std::vector<std::string> args{"analyse", "--quiet"};
  for (const auto& f : files) args.push_back(f.string());
  std::ostringstream out, err;
  const auto t0 = Clock::now();
  const int rc = cli::run(args, out, err, false);
  const auto t1 = Clock::now();
  if (rc != 0) std::fprintf(stderr, "command failed: %s\n", err.str().c_str());
  return seconds(t0, t1);
}

// Draws the window as the screen would, and waits for it.
void paint(QWidget& w) {
  QCoreApplication::processEvents();
  (void)w.grab();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string standsim;
  int stems = 100000, runs = 5;
  fs::path work = fs::temp_directory_path() / "quorvik-bench-window";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--standsim") standsim = next();
    else if (a == "--stems") stems = std::atoi(next().c_str());
    else if (a == "--runs") runs = std::atoi(next().c_str());
    else if (a == "--work") work = next();
  }
  if (standsim.empty() || stems <= 0 || runs <= 0) {
    std::fprintf(stderr, "usage: bench_window --standsim PATH [--stems N] [--runs N] [--work DIR]\n");
    return 2;
  }
  fs::remove_all(work);
  fs::create_directories(work);
  const std::string make = standsim + " --seed 7 --stems " + std::to_string(stems) + " --overwrite --out " +
                           (work / "object").string() + " >/dev/null";
  if (std::system(make.c_str()) != 0) return 1;
  std::vector<fs::path> files = hprFiles(work / "object");
  timeCommand(files);  // processes the files once
  files = hprFiles(work / "object");

  RecordingSink sink;
  MemoryStore store;
  TSettingsForm settings;
  KestromProcessor processor;
  TWorkspaceEnv env;
  env.sink = &sink;
  env.store = &store;
  env.settings = &settings;
  env.processor = &processor;
  env.programFolder = work;
  env.sleep = [](int) {};

  std::vector<double> command, window, unit, layer, ratio;
  for (int r = 0; r < runs; ++r) {
    const double c = timeCommand(files);
    auto t0 = Clock::now();
    AnalysisWindow a(env);
    a.resize(1280, 800);
    a.show();
    a.workspace().OpenFiles(files);
    const auto t1 = Clock::now();
    a.refresh();
    a.mapView()->fitToContents();
    const auto t2 = Clock::now();
    paint(a);
    const double o = seconds(t0, Clock::now());
    std::printf("  workspace %.3f s, widgets %.3f s, drawing %.3f s\n", seconds(t0, t1), seconds(t1, t2),
                seconds(t2, Clock::now()));
    command.push_back(c);
    window.push_back(o);
    ratio.push_back(o / c);

    // A new window shows basal area per hectare: change to stems.
    MapTab* tab = a.mapTab();
    auto* st = tab->findChild<QRadioButton*>(QStringLiteral("rbSt"));
    t0 = Clock::now();
    st->setChecked(true);
    paint(a);
    unit.push_back(seconds(t0, Clock::now()));
    auto* combo = tab->findChild<QComboBox*>(QStringLiteral("ComboKartlager"));
    t0 = Clock::now();
    combo->setCurrentIndex(combo->count() > 2 ? 2 : 0);
    paint(a);
    layer.push_back(seconds(t0, Clock::now()));
    std::printf("run %d: command %.3f s, window %.3f s (%.2fx), unit %.0f ms, layer %.0f ms\n", r + 1, c, o, o / c,
                1000 * unit.back(), 1000 * layer.back());
  }
  std::printf("%d stems, medians over %d runs: command %.3f s, window %.3f s, ratio %.2f (run ratio %.2f); "
              "unit change %.0f ms, layer change %.0f ms\n",
              stems, runs, median(command), median(window), median(window) / median(command), median(ratio),
              1000 * median(unit), 1000 * median(layer));
  fs::remove_all(work);
  return 0;
}
