/*
 * Checks and cleans UTF-8 text one byte position at a time. decodeOne checks a single character,
 * and both cleanText and isCleanText walk the text with it under the same rules, so a text passes
 * the check exactly when cleaning would leave it unchanged. The other helpers cut, quote, bound
 * and encode text.
 */
#include "common/cleantext.h"

#include <cstdint>

#include "common/numtext.h"

namespace quorvik {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 character at text[i] and its code point; 0 when
// the bytes there are not one (a stray continuation, an overlong form, a
// surrogate, beyond U+10FFFF, or cut short).
size_t decodeOne(std::string_view text, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  size_t len = 0;
  char32_t min = 0;
  // The lead byte sets the length and the smallest code point that length may carry. For example,
  // C3 A9 gives len 2 and starts cp at 3, then (3<<6)|0x29 = U+00E9. Stray continuation bytes and
  // bytes 0xF8 and above fall to the final else.
  if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F, min = 0x80;
  else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F, min = 0x800;
  else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07, min = 0x10000;
  else return 0;
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // An overlong form fails the min test: C0 80 decodes to 0, which is below 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// With keepLineBreaks off, tab, line feed and carriage return fall under cp < 0x20 and are dropped
// with the other controls.
bool isControl(char32_t cp, bool keepLineBreaks) {
  if (keepLineBreaks && (cp == '\n' || cp == '\r' || cp == '\t')) return false;
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xFFFE || cp == 0xFFFF;
}

}  // namespace

std::string cleanText(std::string_view text, bool keepLineBreaks) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const size_t len = decodeOne(text, i, cp);
    // Only the first byte of a bad sequence is replaced, and decoding resumes at the next byte. So
    // E2 82 followed by 'A' becomes two U+FFFD and then 'A'.
    if (len == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // A valid character is copied as its original bytes, not re-encoded. A control character is
    // skipped over its full length.
    if (!isControl(cp, keepLineBreaks)) out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

bool isCleanText(std::string_view text, bool keepLineBreaks) {
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const size_t len = decodeOne(text, i, cp);
    if (len == 0 || isControl(cp, keepLineBreaks)) return false;
    i += len;
  }
  return true;
}

std::string firstCharacters(std::string_view utf8, size_t n) {
  size_t i = 0;
  // Each step takes one byte and then every continuation byte after it. A continuation byte at the
  // very start therefore counts as one character.
  for (size_t count = 0; i < utf8.size() && count < n; ++count) {
    ++i;
    while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(utf8.substr(0, i));
}

std::string quotedValue(std::string_view value) {
  const std::string clean = cleanText(trim(value));
  const std::string shown = firstCharacters(clean, 40);
  // The byte sizes show whether the cut removed anything. Because the measured text is already
  // trimmed and cleaned, a value that only lost whitespace or controls gets no "...".
  return "\"" + shown + (shown.size() < clean.size() ? "...\"" : "\"");
}

std::string boundedName(std::string_view name, std::size_t maxBytes) {
  if (name.size() <= maxBytes) return std::string(name);
  std::uint32_t h = 2166136261u;  // FNV-1a over the whole name
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  static const char* hex = "0123456789abcdef";
  std::string tail = "~";
  for (int shift = 28; shift >= 0; shift -= 4) tail += hex[(h >> shift) & 0xF];
  // The tail is "~" plus eight digits, 9 bytes. With maxBytes 80 the name keeps at most 71 bytes
  // and then backs off to the start of a character. Since cut stays below name.size(), name[cut]
  // exists.
  std::size_t cut = maxBytes > tail.size() ? maxBytes - tail.size() : 0;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  return std::string(name.substr(0, cut)) + tail;
}

// Picks the encoded length from the code point's range, relying on the caller to keep the range
// the header states. For example, U+00E9 gives C3 A9.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace quorvik
