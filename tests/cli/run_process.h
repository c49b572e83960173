/*
 * Runs a program through the shell with every word quoted, standard input from /dev/null, and its
 * standard output and error redirected into two temporary files that are read back whole and then
 * removed.
 */
#pragma once
// Runs a program as a process and collects its exit status and output.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace quorvik::testing {

// status holds the program's exit code, or -1 when the program did not exit normally, for example
// when killed by a signal.
struct ProcessResult {
  int status = -1;
  std::string out, err;
};

inline std::string shellQuote(const std::string& s) {
  std::string q = "'";
  // Each single quote becomes '\'' (close the quote, escaped quote, reopen), so it's turns into
  // 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// `cwd`, when given, is the folder the program runs in.
inline ProcessResult runProcess(const std::string& exe, const std::vector<std::string>& args,
                                const std::filesystem::path& cwd = {}) {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path() / ("quorvik-proc-" + std::to_string(rd()));
  // With cwd given, the program starts only if the cd succeeded.
  std::string cmd = cwd.empty() ? shellQuote(exe) : "cd " + shellQuote(cwd.string()) + " && " + shellQuote(exe);
  for (const auto& a : args) cmd += " " + shellQuote(a);
  cmd += " </dev/null >" + shellQuote(base.string() + ".out") + " 2>" + shellQuote(base.string() + ".err");
  int raw = std::system(cmd.c_str());
  ProcessResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(base.string() + ".out");
  r.err = slurp(base.string() + ".err");
  std::filesystem::remove(base.string() + ".out");
  std::filesystem::remove(base.string() + ".err");
  return r;
}

}  // namespace quorvik::testing
