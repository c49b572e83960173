#pragma once
// The report of `quorvik analyse --json` and the summary on standard output.
#include <ostream>
#include <string>

#include "workspace/childform.h"

namespace quorvik::cli {

std::string reportJson(const TChildForm& w, const std::string& crs);
void printSummary(const TChildForm& w, std::ostream& out);

}  // namespace quorvik::cli
