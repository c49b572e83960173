#pragma once
// The opening's documents, loaded ahead on worker threads while the one
// before them is read, and handed to the reading in the order of the files:
// what is read, and every message about it, stays as when they are loaded
// one after the other.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/orderedwork.h"
#include "harvest/hprdocument.h"

namespace quorvik {

struct LoadedDocument {
  std::unique_ptr<HprDocument> doc = std::make_unique<HprDocument>();
  FileResult result = FileResult::failed(FileStatus::Unreadable, "not loaded yet");
};

// Loads one document; a document that will be read gets its stems' values
// beyond any measurement found at once. With more than one thread, a
// document read stem by stem has its stems parsed ahead of the reading.
LoadedDocument loadDocument(const std::filesystem::path& path, unsigned threads);
// The same from the file's bytes in memory, when there are any.
LoadedDocument loadDocument(const std::filesystem::path& path, unsigned threads, DocumentBytes bytes);

// How many threads an opening loads and processes files on: `configured`
// when above 0, else QUORVIK_READING_THREADS when set (1 to 64), else one
// for each core. One means one file after the other on the opening's thread.
unsigned readingThreads(int configured);
// The cores this process may run on.
unsigned usableCores();

class DocumentLoader {
 public:
  // With fewer than two threads or files, each document is loaded when taken.
  DocumentLoader(std::vector<std::filesystem::path> files, unsigned threads);
  // Document i, taken in increasing order, each once.
  LoadedDocument take(std::size_t i);

 private:
  std::vector<std::filesystem::path> files_;
  unsigned threads_ = 1;
  std::unique_ptr<OrderedWork<LoadedDocument>> work_;
};

}  // namespace quorvik
