#pragma once
// A production document's bytes held in memory, in room from the XML
// parser's own allocator: a loading can take them over and parse them in
// place, with no second copy and no second read of the file.
#include <cstddef>
#include <memory>
#include <string_view>

namespace quorvik {

struct DocumentBytes {
  struct Free {
    void operator()(char* p) const;
  };
  std::unique_ptr<char, Free> data;
  std::size_t size = 0;
  // False when whoever made the bytes went through every stem and saw that
  // none holds a value beyond any measurement: the loading need not look.
  bool mayHoldImpossibleValue = true;

  explicit operator bool() const { return data != nullptr; }
  std::string_view view() const { return {data.get(), size}; }
  // Room for size bytes (at least one); empty when there is no room.
  static DocumentBytes allocate(std::size_t size);
};

}  // namespace quorvik
