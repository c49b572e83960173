#pragma once
// quorvik batch ROOT: every object folder below ROOT analysed as `quorvik
// analyse` would, each in a process of its own, a few at a time; one folder
// of results per object and one summary table for all of them. The same
// batch in three steps for a scheduler: the plan (--plan), one task per
// object (--task N) and the collection of the summary (--collect).
#include <ostream>
#include <string>
#include <vector>

namespace quorvik::cli {

int batch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quorvik::cli
