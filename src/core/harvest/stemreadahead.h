#pragma once
// Stems parsed on a thread of their own a few ahead of the one being read:
// for a document read stem by stem, the parse and the reading of the stems
// then run side by side on two cores.
#include <pugixml.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "harvest/stemranges.h"

namespace quorvik {

class StemReadAhead {
 public:
  // The bytes and ranges must outlive this object; every range is plain
  // markup (findStemRanges), which always parses.
  StemReadAhead(const char* bytes, const std::vector<ByteRange>& ranges);
  StemReadAhead(const StemReadAhead&) = delete;
  StemReadAhead& operator=(const StemReadAhead&) = delete;
  ~StemReadAhead();  // stops the thread, also half-way

  // Stem i, taken in increasing order; its node lives until the next take.
  pugi::xml_node take(std::size_t i);

 private:
  // Each side that waits, waits for a batch of stems, so that the two
  // threads do not wake each other for every stem.
  static constexpr std::size_t kAhead = 64;
  static constexpr std::size_t kBatch = 16;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  void parse();

  const char* bytes_;
  const std::vector<ByteRange>& ranges_;
  std::array<pugi::xml_document, kAhead> slots_;
  std::atomic<std::size_t> parsed_{0};   // stems parsed so far
  std::atomic<std::size_t> released_{0};  // stems the reading is done with
  std::atomic<std::size_t> wantParsed_{kNone};    // what the waiting reading waits for
  std::atomic<std::size_t> wantReleased_{kNone};  // what the waiting parse waits for
  std::atomic<bool> stop_{false};
  std::jthread thread_;
};

}  // namespace quorvik
