#pragma once
// Names from delivered files made one name however a machine wrote them.
// "å" may come as one character or as "a" followed by a combining ring
// (canonically equivalent, different bytes): the composed form (Unicode's
// NFC) makes them the same folder name. Invisible format characters (the
// bidirectional embeddings, overrides and isolates that can make a name read
// other than it is, zero-width spaces and joiners, the byte-order mark) are
// dropped from names.
#include <string>
#include <string_view>

namespace quorvik {

// The text in canonical composed form (NFC). A byte that is no UTF-8
// character becomes U+FFFD.
std::string toNfc(std::string_view utf8);

// Whether the code point is an invisible format character of the kind above.
bool isInvisibleFormatCharacter(char32_t cp);

// The text in NFC without invisible format characters: what a name built
// from a file's text is made of.
std::string nameText(std::string_view utf8);

}  // namespace quorvik
