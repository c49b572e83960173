// standsim: simulates a thinning and writes the harvester's production files
// with the stand's ground truth.
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "output.h"
#include "simulate.h"

// Exits 0 after help or a successful run, 2 for a bad command line before anything is simulated,
// and 1 when writing fails.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  standsim::CommandLine cl = standsim::parseCommandLine(args);
  if (cl.help) {
    std::fputs(standsim::usageText().c_str(), stdout);
    return 0;
  }
  if (!cl.error.empty()) {
    std::fprintf(stderr, "standsim: %s\n(standsim --help lists the options)\n", cl.error.c_str());
    return 2;
  }
  standsim::SimResult result = standsim::simulate(cl.options);
  std::string error;
  auto written = standsim::writeOutput(result, cl.outDir, cl.overwrite, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "standsim: %s\n", error.c_str());
    return 1;
  }
  // Notes go to stderr only after the output was written, and also in quiet mode.
  for (const auto& note : standsim::runNotes(result)) std::fprintf(stderr, "standsim: note: %s\n", note.c_str());
  if (!cl.quiet) {
    // The file count printed is one less than the number of names listed below.
    std::printf("%zu stems in %zu files written to %s:\n", result.stems.size(), written.size() - 1, cl.outDir.c_str());
    for (const auto& name : written) std::printf("  %s\n", name.c_str());
  }
  return 0;
}
