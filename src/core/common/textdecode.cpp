/*
 * Turns the bytes of a delivered text file into UTF-8, choosing the encoding in a fixed order. The
 * order is a UTF-8 mark, then a UTF-16 mark of either byte order, then valid UTF-8 without a mark,
 * and otherwise Windows-1252. Each path appends into the same output string, and decodeTextBytes
 * then refuses any NUL. On failure the output is emptied and the reason is returned as Malformed.
 */
#include "common/textdecode.h"

#include "common/cleantext.h"

namespace quorvik {

namespace {

bool decodeUtf16(std::string_view bytes, bool bigEndian, std::string& out, std::string& reason) {
  if (bytes.size() % 2 != 0) {
    reason = "UTF-16 text of an odd number of bytes";
    return false;
  }
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    // Two bytes make one unit: 0x41 0x00 is 0x0041 little-endian and 0x4100 big-endian.
    return bigEndian ? (char32_t{a} << 8 | b) : (char32_t{b} << 8 | a);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate at the very end reads its partner as 0, so it fails as a lone surrogate.
      const char32_t low = i + 2 < bytes.size() ? unit(i + 2) : 0;
      if (low < 0xDC00 || low > 0xDFFF) {
        reason = "UTF-16 text with a lone surrogate";
        return false;
      }
      // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra step skips
      // the low unit.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      reason = "UTF-16 text with a lone surrogate";
      return false;
    }
    appendUtf8(out, cp);
  }
  return true;
}

// Windows-1252's 0x80..0x9F; 0 where the code page defines no character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Whether the bytes are UTF-8 throughout (no stray or overlong sequence, no
// surrogate, nothing beyond U+10FFFF).
bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    // The lead byte fixes the length and the smallest code point that length may carry.
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07, min = 0x10000;
    else return false;
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // C0 80 decodes to 0, which is below 0x80, so it is refused as overlong.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace

FileResult decodeTextBytes(std::string_view bytes, std::string& utf8) {
  utf8.clear();
  std::string reason;
  bool ok = true;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    utf8.assign(bytes.substr(3));
    if (!validUtf8(utf8)) {
      reason = "invalid UTF-8";
      ok = false;
    }
  } else if (bytes.substr(0, 2) == "\xFF\xFE") {
    ok = decodeUtf16(bytes.substr(2), false, utf8, reason);
  } else if (bytes.substr(0, 2) == "\xFE\xFF") {
    ok = decodeUtf16(bytes.substr(2), true, utf8, reason);
  } else if (validUtf8(bytes)) {
    utf8.assign(bytes);  // UTF-8 without a mark, or plain ASCII
  } else {
    for (const char c : bytes) {
      const auto u = static_cast<unsigned char>(c);
      // Only bytes 0x80..0x9F need the table; every other byte becomes the code point of the same
      // value.
      if (u >= 0x80 && u < 0xA0) {
        const char16_t cp = kCp1252High[u - 0x80];
        if (cp == 0) {
          reason = "a byte the Windows code page leaves undefined";
          ok = false;
          break;
        }
        appendUtf8(utf8, cp);
      } else {
        appendUtf8(utf8, u);
      }
    }
  }
  // Checked after every path, so a NUL is refused whichever encoding produced it.
  if (ok && utf8.find('\0') != std::string::npos) {
    reason = "a NUL character";
    ok = false;
  }
  if (ok) return FileResult::ok();
  // Partial output from a failed decode is not left for the caller.
  utf8.clear();
  return FileResult::failed(FileStatus::Malformed, reason);
}

}  // namespace quorvik
