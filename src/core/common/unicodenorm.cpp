/*
 * Converts UTF-8 to Unicode's canonical composed form. Bytes are decoded to code points, and each
 * one is fully decomposed: Hangul by arithmetic, everything else by recursive lookup in the
 * included tables. Combining marks are then reordered by class, and pairs are recomposed before
 * the result is encoded again. The three tables are searched with lower_bound, so each must stay
 * sorted by its key columns. nameText takes the same path after dropping invisible format
 * characters.
 */
#include "common/unicodenorm.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "common/cleantext.h"

namespace quorvik {

namespace {

#include "common/unicodetables.inc"

// Hangul syllables are composed and decomposed by rule, not by table.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28, kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

std::vector<char32_t> decodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  // Each malformed lead byte, stray continuation byte, overlong form, surrogate or value above
  // U+10FFFF yields one U+FFFD and advances a single byte. For example, C0 AF gives two U+FFFD,
  // the first because it encodes 0x2F, below the two-byte minimum 0x80.
  for (std::size_t i = 0; i < s.size();) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    if (c < 0x80) len = 1, cp = c;
    else if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07, min = 0x10000;
    bool ok = len > 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      ok = (b(i + k) & 0xC0) == 0x80;
      cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (ok && len > 1) ok = cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

int combiningClass(char32_t cp) {
  const auto* first = std::begin(kCombiningClasses);
  const auto* last = std::end(kCombiningClasses);
  const auto* it = std::lower_bound(first, last, cp, [](const auto& e, char32_t v) { return e[0] < v; });
  return it != last && (*it)[0] == cp ? static_cast<int>((*it)[1]) : 0;
}

void decompose(char32_t cp, std::vector<char32_t>& out) {
  // U+AC01 gives s = 1, so L = U+1100, V = U+1161 and, since s % 28 = 1, T = U+11A8. A syllable
  // with s % 28 = 0 has no trailing consonant.
  if (cp >= kSBase && cp < kSBase + kSCount) {
    const char32_t s = cp - kSBase;
    out.push_back(kLBase + s / kNCount);
    out.push_back(kVBase + (s % kNCount) / kTCount);
    if (s % kTCount) out.push_back(kTBase + s % kTCount);
    return;
  }
  const auto* first = std::begin(kDecompositions);
  const auto* last = std::end(kDecompositions);
  const auto* it = std::lower_bound(first, last, cp, [](const auto& e, char32_t v) { return e[0] < v; });
  if (it == last || (*it)[0] != cp) {
    out.push_back(cp);
    return;
  }
  // A zero second code point means a single mapping. Both parts are decomposed again, so the
  // result is fully decomposed.
  decompose((*it)[1], out);
  if ((*it)[2]) decompose((*it)[2], out);
}

// The primary composite of a pair, or 0 when there is none.
char32_t compose(char32_t a, char32_t b) {
  if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount)
    return kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
  // Only an LV syllable, with no trailing consonant yet, takes a T jamo; U+11A7 itself is excluded
  // because it would add index 0.
  if (a >= kSBase && a < kSBase + kSCount && (a - kSBase) % kTCount == 0 && b > kTBase && b < kTBase + kTCount)
    return a + (b - kTBase);
  const auto* first = std::begin(kCompositions);
  const auto* last = std::end(kCompositions);
  const auto* it = std::lower_bound(first, last, std::pair<char32_t, char32_t>{a, b}, [](const auto& e, const auto& v) {
    return e[0] != v.first ? e[0] < v.first : e[1] < v.second;
  });
  return it != last && (*it)[0] == a && (*it)[1] == b ? (*it)[2] : 0;
}

}  // namespace

std::string toNfc(std::string_view utf8) {
  // Canonical decomposition, then the combining marks in canonical order.
  std::vector<char32_t> d;
  d.reserve(utf8.size());
  for (char32_t cp : decodeUtf8(utf8)) decompose(cp, d);
  // Insertion sort that moves each nonzero-class mark left past marks of a higher class; equal
  // classes keep their order, and a starter (class 0) stops the move.
  for (std::size_t i = 1; i < d.size(); ++i) {
    const int c = combiningClass(d[i]);
    if (c == 0) continue;
    for (std::size_t k = i; k > 0; --k) {
      const int before = combiningClass(d[k - 1]);
      if (before <= c) break;
      std::swap(d[k - 1], d[k]);
    }
  }
  // Canonical composition: each mark joins the last starter unless a mark of
  // the same or a higher class stands between them.
  std::vector<char32_t> out;
  out.reserve(d.size());
  std::size_t starterAt = 0;
  bool haveStarter = false;
  int lastClass = 0;
  for (char32_t ch : d) {
    const int chClass = combiningClass(ch);
    // A composed character is not pushed, so lastClass still describes the last character kept.
    // The second test lets a class-0 character compose only with a starter directly before it,
    // such as an L jamo followed by a V jamo.
    if (haveStarter && (lastClass < chClass || lastClass == 0)) {
      if (const char32_t composite = compose(out[starterAt], ch);
          composite && (lastClass < chClass || out.size() - 1 == starterAt)) {
        out[starterAt] = composite;
        continue;
      }
    }
    if (chClass == 0) {
      starterAt = out.size();
      haveStarter = true;
    }
    lastClass = chClass;
    out.push_back(ch);
  }
  std::string text;
  text.reserve(utf8.size());
  for (char32_t cp : out) appendUtf8(text, cp);
  return text;
}

bool isInvisibleFormatCharacter(char32_t cp) {
  return cp == 0x00AD || cp == 0x034F || cp == 0x061C || cp == 0x180E || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x206F) ||
         cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp >= 0xE0000 && cp <= 0xE007F);
}

std::string nameText(std::string_view utf8) {
  std::string kept;
  kept.reserve(utf8.size());
  // Format characters are dropped before normalizing, because a class-0 character such as U+200D
  // between a letter and its combining mark would otherwise block their composition.
  for (char32_t cp : decodeUtf8(utf8))
    if (!isInvisibleFormatCharacter(cp)) appendUtf8(kept, cp);
  return toNfc(kept);
}

}  // namespace quorvik
