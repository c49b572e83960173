#pragma once
// Writing files so that a killed process never leaves half a file: the
// content goes to a temporary file in the target's folder (created with
// O_CREAT|O_EXCL), is flushed, and is then renamed into place.
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvik {

// Writes a new file; fails (returns false, file untouched) when `target`
// already exists, even if it appears while writing.
bool writeNewFile(const std::filesystem::path& target, std::string_view content, std::string& error);

// Writes or replaces `target` in one rename.
bool replaceFile(const std::filesystem::path& target, std::string_view content, std::string& error);

// Moves a file into place without ever overwriting an existing file
// (a rename; across file systems a copy to a temporary name, then a
// no-replace rename, then removal of the source).
bool moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

}  // namespace quorvik
