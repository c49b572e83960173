#pragma once
// `quorvik watch FOLDER`: the monitored folder as a service. Every tick files
// the new production files into their object folders, then analyses each
// object that received files and writes its report beside its files.
#include <ostream>
#include <string>
#include <vector>

namespace quorvik::cli {

// analyse: the analyse command, run for one object (arguments as on its command line).
using AnalyseCommand = int (*)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                               bool errIsTerminal);

int watch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal,
          AnalyseCommand analyse);

}  // namespace quorvik::cli
