#pragma once
// quorvik batch ROOT: every object folder below ROOT analysed as `quorvik
// analyse` would, each in a process of its own, a few at a time; one folder
// of results per object and one summary table for all of them.
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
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

// A field of a comma-separated line: quoted when it holds a comma, a quote
// or a line break, quotes doubled.
std::string csvField(const std::string& text);

int batch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The texts of summary.csv and summary.json for objects of the given names
// whose reports are the given texts, as the batch writes them after a run
// (a text that is no report gives a row without figures).
struct SummaryTexts {
  std::string csv, json;
};
SummaryTexts summaryOfReports(const std::vector<std::pair<std::string, std::string>>& reports);

}  // namespace quorvik::cli
