#pragma once
// quorvik batch ROOT: every object folder below ROOT analysed as `quorvik
// analyse` would, each in a process of its own, a few at a time; one folder
// of results per object and one summary table for all of them.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace quorvik::cli {

// The folders below root (root included) that hold hpr or pri files
// directly, skipping `skip` and everything under it; sorted, symbolic links
// to folders not followed.
std::vector<std::filesystem::path> findObjectFolders(const std::filesystem::path& root,
                                                     const std::filesystem::path& skip);

// The fingerprint of an object folder: name, size and modification time of
// each of its hpr and pri files, one line each, in name order, after `extra`.
std::string folderFingerprint(const std::filesystem::path& folder, const std::string& extra);

int batch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quorvik::cli
