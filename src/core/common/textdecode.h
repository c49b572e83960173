#pragma once
// Small text files written by other programs (an earlier version's
// remembered folder, a remembered path): the encoding is told by a
// byte-order mark (UTF-8, UTF-16 little or big endian); without one the
// bytes are UTF-8 when they are valid UTF-8, else the Western Windows code
// page (Windows-1252), as such files were written on Windows.
#include <string>
#include <string_view>

#include "common/fileresult.h"

namespace quorvik {

// The text as UTF-8, without its byte-order mark. Malformed, with the
// reason, when the bytes are no text of the told encoding (UTF-16 of an odd
// length or with a lone surrogate, a NUL character, or a byte that
// Windows-1252 leaves undefined); `utf8` is then empty.
FileResult decodeTextBytes(std::string_view bytes, std::string& utf8);

}  // namespace quorvik
