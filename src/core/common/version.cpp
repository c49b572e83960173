#include "common/version.h"

namespace quorvik {

std::string programFileVersion() {
  std::string v = QUORVIK_VERSION;
  int parts = 1;
  for (char c : v) parts += c == '.';
  for (; parts < 4; ++parts) v += ".0";
  return v;
}

}  // namespace quorvik
