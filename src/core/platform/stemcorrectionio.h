#pragma once
// Replacing a file so that a reader sees either the old or the new content,
// never a half-written one.
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string_view>

namespace quorvik {

// The marker of the processor's temporary files beside a document.
extern const char* const kProcessorTemporaryTag;

// Writes target through a new file in the same folder, then renames it over
// target (keeping target's mode when it exists). On any failure the new file
// is removed, target is left as it was, and FileWriteError names the path and
// the system's reason.
void writeFileReplacing(const std::filesystem::path& target, const std::function<void(std::ostream&)>& write);
// The same with the content given as pieces, written one after the other.
void writeFileReplacing(const std::filesystem::path& target, std::span<const std::string_view> pieces);

}  // namespace quorvik
