#pragma once
// Writing a run into its folder: the production files and truth.json.
#include <filesystem>
#include <string>
#include <vector>

#include "model.h"

namespace standsim {

// Writes every file of the run and truth.json into `dir` (created when
// missing) and nowhere else. A folder that already holds .hpr files or a
// truth.json is refused unless `overwrite` is set; then only those files
// are removed first. Returns the names written, or sets `error`.
std::vector<std::string> writeOutput(const SimResult& r, const std::filesystem::path& dir, bool overwrite,
                                     std::string* error);

}  // namespace standsim
