#include "harvest/stemreadahead.h"

#include <algorithm>
#include <stdexcept>

namespace quorvik {

// Both sides store what they wait for before they look again, and the other
// side looks at it after its own store (sequentially consistent atomics):
// one of the two always sees the other, so no wake is lost.

StemReadAhead::StemReadAhead(const char* bytes, const std::vector<ByteRange>& ranges)
    : bytes_(bytes), ranges_(ranges), thread_([this] { parse(); }) {}

StemReadAhead::~StemReadAhead() {
  stop_.store(true);
  released_.store(ranges_.size() + kAhead);  // room for every stem: the parse stops
  released_.notify_one();
  // thread_ joins here, before the slots go.
}

void StemReadAhead::parse() {
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    // Room for stem i once the stem kAhead before it is read; when there is
    // none, wait until half the slots are free.
    if (i >= released_.load() + kAhead) {
      const std::size_t want = i + 1 - kAhead + kAhead / 2;
      wantReleased_.store(want);
      for (std::size_t r = released_.load(); r < want; r = released_.load()) released_.wait(r);
      wantReleased_.store(kNone);
    }
    if (stop_.load()) return;
    const ByteRange& range = ranges_[i];
    // A stem that did not parse has no element: take() says so.
    slots_[i % kAhead].load_buffer(bytes_ + range.begin, range.size(), pugi::parse_default | pugi::parse_eol,
                                   pugi::encoding_utf8);
    parsed_.store(i + 1);
    if (i + 1 >= wantParsed_.load()) parsed_.notify_one();
  }
}

pugi::xml_node StemReadAhead::take(std::size_t i) {
  // The stems before this one are done with: their slots are free.
  released_.store(i);
  if (i >= wantReleased_.load()) released_.notify_one();
  if (parsed_.load() <= i) {
    const std::size_t want = std::min(i + kBatch, ranges_.size());
    wantParsed_.store(want);
    for (std::size_t p = parsed_.load(); p <= i || p < want; p = parsed_.load()) parsed_.wait(p);
    wantParsed_.store(kNone);
  }
  const pugi::xml_node stem = slots_[i % kAhead].document_element();
  if (!stem) throw std::logic_error("a stem of plain markup did not parse");
  return stem;
}

}  // namespace quorvik
