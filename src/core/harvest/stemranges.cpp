#include "harvest/stemranges.h"

#include <cstring>
#include <string>

#include "common/xmlnames.h"

namespace quorvik {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool allSpace(std::string_view text) {
  for (char c : text)
    if (!isXmlSpace(c)) return false;
  return true;
}

// Whether the declaration names no encoding or UTF-8: the parser reads any
// other (Latin-1, UTF-16 by declaration) by converting it first.
bool declaresUtf8(std::string_view declaration) {
  std::size_t k = declaration.find("encoding");
  if (k == npos) return true;
  k = declaration.find_first_of("\"'", k);
  if (k == npos) return false;
  const std::size_t end = declaration.find(declaration[k], k + 1);
  if (end == npos) return false;
  std::string value(declaration.substr(k + 1, end - k - 1));
  for (char& c : value)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return value == "utf-8" || value == "utf8";
}

// The '>' that ends the tag whose name ends at `from`, past quoted attribute
// values; npos when there is none.
std::size_t tagEnd(std::string_view b, std::size_t from) {
  for (std::size_t i = from; i < b.size(); ++i) {
    const char c = b[i];
    if (c == '>') return i;
    if (c == '"' || c == '\'') {
      i = b.find(c, i + 1);
      if (i == npos) return npos;
    }
  }
  return npos;
}

// Characters of a name in the plain markup a stem is checked against: ASCII
// letters, digits and "_:.-", not a digit, '.' or '-' first.
struct NameChars {
  bool first[256] = {};
  bool rest[256] = {};
  constexpr NameChars() {
    for (int c = 0; c < 256; ++c) {
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
      first[c] = letter;
      rest[c] = letter || (c >= '0' && c <= '9') || c == '.' || c == '-';
    }
  }
};
constexpr NameChars kName;

// The end of the name at `p` (p itself when there is none).
std::size_t nameEnd(std::string_view b, std::size_t p) {
  if (p >= b.size() || !kName.first[static_cast<unsigned char>(b[p])]) return p;
  for (++p; p < b.size() && kName.rest[static_cast<unsigned char>(b[p])];) ++p;
  return p;
}

std::size_t spacesEnd(std::string_view b, std::size_t p) {
  while (p < b.size() && isXmlSpace(b[p])) ++p;
  return p;
}

// Just after the element that starts at the '<' at `lt`, when all of it is
// plain markup: start tags with ASCII names and quoted attribute values
// without '<', text, and end tags that match; no comment, CDATA section or
// processing instruction, nesting at most 64 deep. Any XML parser reads such
// an element as one element, whatever stands around it. npos otherwise.
std::size_t plainElementEnd(std::string_view b, std::size_t lt) {
  std::string_view open[64];
  int depth = 0;
  std::size_t p = lt;  // at a '<'
  for (;;) {
    if (p + 1 < b.size() && b[p + 1] == '/') {
      const std::size_t n = nameEnd(b, p + 2);
      if (depth == 0 || b.substr(p + 2, n - p - 2) != open[depth - 1]) return npos;
      p = spacesEnd(b, n);
      if (p >= b.size() || b[p] != '>') return npos;
      ++p;
      if (--depth == 0) return p;
    } else {
      const std::size_t n = nameEnd(b, p + 1);
      if (n == p + 1) return npos;  // no name: a comment, a CDATA section, an instruction
      const std::string_view name = b.substr(p + 1, n - p - 1);
      p = n;
      for (;;) {
        const std::size_t s = spacesEnd(b, p);
        if (s >= b.size()) return npos;
        if (b[s] == '>') {
          if (depth == 64) return npos;
          open[depth++] = name;
          p = s + 1;
          break;
        }
        if (b[s] == '/') {
          if (s + 1 >= b.size() || b[s + 1] != '>') return npos;
          p = s + 2;
          if (depth == 0) return p;
          break;
        }
        // An attribute, after at least one space: name = "value".
        if (s == p) return npos;
        const std::size_t a = nameEnd(b, s);
        if (a == s) return npos;
        const std::size_t eq = spacesEnd(b, a);
        if (eq >= b.size() || b[eq] != '=') return npos;
        const std::size_t q = spacesEnd(b, eq + 1);
        if (q >= b.size() || (b[q] != '"' && b[q] != '\'')) return npos;
        const std::size_t close = b.find(b[q], q + 1);
        if (close == npos || b.substr(q + 1, close - q - 1).find('<') != npos) return npos;
        p = close + 1;
      }
    }
    // Text up to the next tag.
    const void* next = std::memchr(b.data() + p, '<', b.size() - p);
    if (!next) return npos;
    p = static_cast<std::size_t>(static_cast<const char*>(next) - b.data());
  }
}

}  // namespace

std::optional<std::vector<ByteRange>> findStemRanges(std::string_view b) {
  // UTF-16 and UTF-32 have NUL bytes in every character; in UTF-8 a NUL ends
  // the parser's text early in ways a scan should not try to follow.
  if (std::memchr(b.data(), '\0', b.size())) return std::nullopt;
  std::size_t p = 0;
  if (b.substr(0, 3) == "\xEF\xBB\xBF") p = 3;
  if (b.substr(p, 5) == "<?xml" && p + 5 < b.size() && isXmlSpace(b[p + 5])) {
    const std::size_t end = b.find("?>", p);
    if (end == npos || !declaresUtf8(b.substr(p, end - p))) return std::nullopt;
    p = end + 2;
  }

  std::vector<ByteRange> ranges;
  int depth = 0;  // open elements
  bool machineSeen = false, inFirstMachine = false, rootClosed = false;
  while (!rootClosed) {
    const std::size_t lt = b.find('<', p);
    if (lt == npos) break;
    // The first Machine's children stand alone: text beside them would be
    // one text node here and several in the whole document.
    if (inFirstMachine && depth == 2 && !allSpace(b.substr(p, lt - p))) return std::nullopt;
    const char c = lt + 1 < b.size() ? b[lt + 1] : '\0';
    if (c == '?') {
      const std::size_t end = b.find("?>", lt + 2);
      if (end == npos) return std::nullopt;
      p = end + 2;
    } else if (c == '!') {
      if (b.compare(lt, 4, "<!--") == 0) {
        const std::size_t end = b.find("-->", lt + 4);
        if (end == npos) return std::nullopt;
        p = end + 3;
      } else if (b.compare(lt, 9, "<![CDATA[") == 0 && depth > 0 && !(inFirstMachine && depth == 2)) {
        const std::size_t end = b.find("]]>", lt + 9);
        if (end == npos) return std::nullopt;
        p = end + 3;
      } else {
        return std::nullopt;  // a DOCTYPE, or markup out of place
      }
    } else if (c == '/') {
      const std::size_t end = b.find('>', lt + 2);
      if (end == npos || depth == 0) return std::nullopt;
      --depth;
      if (depth == 1) inFirstMachine = false;
      if (depth == 0) rootClosed = true;
      p = end + 1;
    } else {
      std::size_t n = lt + 1;
      while (n < b.size() && !isXmlSpace(b[n]) && b[n] != '/' && b[n] != '>') ++n;
      const std::string_view qname = b.substr(lt + 1, n - lt - 1);
      if (qname.empty()) return std::nullopt;
      const std::size_t gt = tagEnd(b, n);
      if (gt == npos) return std::nullopt;
      const bool empty = b[gt - 1] == '/';
      const std::string_view local = localOf(qname);
      p = gt + 1;
      if (depth == 2 && inFirstMachine && local == "Stem") {
        p = plainElementEnd(b, lt);
        if (p == npos) return std::nullopt;
        ranges.push_back({lt, p});
        continue;
      }
      if (depth == 1 && !machineSeen && local == "Machine") {
        machineSeen = true;
        inFirstMachine = !empty;
      }
      if (!empty) ++depth;
      if (depth == 0) rootClosed = true;  // an empty root
    }
  }
  if (!rootClosed) return std::nullopt;  // a document that breaks off
  return ranges;
}

}  // namespace quorvik
