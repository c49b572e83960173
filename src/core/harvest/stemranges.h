#pragma once
// Where each stem of the first Machine stands in a production file's bytes,
// found by a scan far lighter than a parse: the stems can then be parsed one
// at a time, each while it is read, instead of a tree of the whole document
// held in memory (a tree costs several times the file).
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvik {

struct ByteRange {
  std::size_t begin = 0;  // the '<' of the start tag
  std::size_t end = 0;    // just after the '>' of the end tag
  std::size_t size() const { return end - begin; }
};

// The byte ranges of the first Machine's Stem children, in document order.
// Each stem is checked to be plain markup (ASCII names, quoted attribute
// values, text, end tags that match; no comment, CDATA section or
// instruction), which a parser reads as one element, so that each stem can
// be parsed on its own when it is read. Nothing when any part is other than
// this scan is sure of (another encoding, a DOCTYPE, text beside the
// Machine's children, a stem that is not plain markup, markup that does not
// close, a NUL byte): the caller then parses the whole document, which
// decides. Outside the stems the scan checks nothing: the document without
// its stems is parsed as a whole.
std::optional<std::vector<ByteRange>> findStemRanges(std::string_view bytes);

}  // namespace quorvik
