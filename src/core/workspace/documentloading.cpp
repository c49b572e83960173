#include "workspace/documentloading.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "common/numtext.h"

namespace quorvik {

namespace fs = std::filesystem;

LoadedDocument loadDocument(const fs::path& path, unsigned threads) { return loadDocument(path, threads, {}); }

LoadedDocument loadDocument(const fs::path& path, unsigned threads, DocumentBytes bytes) {
  LoadedDocument loaded;
  loaded.result = loadHprDocument(path, *loaded.doc, std::move(bytes));
  loaded.doc->readStemsAhead(threads > 1);
  if (loaded.result && loaded.doc->hasStem() && !loaded.doc->washed()) loaded.doc->findImpossibleValues();
  return loaded;
}

unsigned readingThreads(int configured) {
  if (configured > 0) return static_cast<unsigned>(configured);
  if (const char* text = std::getenv("QUORVIK_READING_THREADS"))
    if (auto n = parseInt(text); n && *n >= 1 && *n <= 64) return static_cast<unsigned>(*n);
  return usableCores();
}

unsigned usableCores() {
  // A container or taskset may allow fewer cores than the machine has.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

DocumentLoader::DocumentLoader(std::vector<fs::path> files, unsigned threads)
    : files_(std::move(files)), threads_(threads) {
  if (threads < 2 || files_.size() < 2) return;
  // Each worker keeps at most one document waiting: the memory of an object
  // of many files stays that of a few of them.
  work_ = std::make_unique<OrderedWork<LoadedDocument>>(
      files_.size(), threads, threads, [this](std::size_t i) { return loadDocument(files_[i], threads_); });
}

LoadedDocument DocumentLoader::take(std::size_t i) { return work_ ? work_->take(i) : loadDocument(files_[i], threads_); }

}  // namespace quorvik
