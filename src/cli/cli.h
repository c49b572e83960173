#pragma once
// The quorvik command: the headless face of the system.
#include <iosfwd>
#include <string>
#include <vector>

namespace quorvik::cli {

int run(int argc, char** argv);
// The same with explicit streams, for tests.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal);

}  // namespace quorvik::cli
