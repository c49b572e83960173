#pragma once
// Replacing a file so that a reader sees either the old or the new content,
// never a half-written one.
#include <filesystem>
#include <functional>
#include <ostream>

namespace quorvik {

// Writes target through a new file in the same folder, then renames it over
// target (keeping target's permissions when it exists). On any failure the new
// file is removed, target is left as it was, and std::runtime_error names target.
void writeFileReplacing(const std::filesystem::path& target, const std::function<void(std::ostream&)>& write);

}  // namespace quorvik
