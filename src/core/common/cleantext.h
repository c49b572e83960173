#pragma once
// Text that came from a file, made fit for every document, report, folder
// name and terminal this system writes: valid UTF-8 (each byte that neither
// starts nor continues a character becomes U+FFFD), and no control
// characters (C0, DEL, C1, and the non-characters U+FFFE and U+FFFF that
// XML 1.0 forbids).
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvik {

// keepLineBreaks keeps line feed, carriage return and tab (texts of several lines).
std::string cleanText(std::string_view text, bool keepLineBreaks = false);

// Whether text is already what cleanText makes of it.
bool isCleanText(std::string_view text, bool keepLineBreaks = false);

// A file or folder name of at most maxBytes bytes: a longer one keeps its
// first whole characters and ends in "~" and eight hexadecimal digits made
// from the whole name, so that two long names that differ only beyond the
// cut still differ. A name within the bound is returned as it is.
std::string boundedName(std::string_view name, std::size_t maxBytes = 80);

// Appends the code point (at most U+10FFFF, no surrogate) as UTF-8.
void appendUtf8(std::string& out, char32_t cp);

// The first n characters of UTF-8 text, never part of one.
std::string firstCharacters(std::string_view utf8, std::size_t n);

// A value read from a file as a message quotes it: trimmed, clean, in double
// quotes, and cut after 40 characters ("...") so that a hostile value cannot
// fill the message.
std::string quotedValue(std::string_view value);

}  // namespace quorvik
