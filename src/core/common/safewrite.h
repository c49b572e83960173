#pragma once
// Writing new files and moving files without ever replacing one that is
// there: the content goes to a temporary file in the target's folder (created
// with O_CREAT|O_EXCL), is flushed, and is then renamed into place with a
// rename that refuses an existing name. Rewrites of a file in place go
// through atomicfile.h.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/fileresult.h"

namespace quorvik {

// Writes a new file; fails (FileStatus::Exists, file untouched) when
// `target` already exists, even if it appears while writing.
FileResult writeNewFile(const std::filesystem::path& target, std::string_view content);

// Moves a file into place without ever overwriting an existing file
// (a rename; across file systems a copy to a temporary name, then a
// no-replace rename, then removal of the source).
FileResult moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether two files hold the same bytes (false when either cannot be read).
bool sameFileBytes(const std::filesystem::path& a, const std::filesystem::path& b);

// A file's extension in lower case (".hpr" for "x.HPR"), as machines name files either way.
std::string lowerExtension(const std::filesystem::path& p);

}  // namespace quorvik
