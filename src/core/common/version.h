#pragma once
// The program's version as the documents it writes and its caption give it.
#include <string>

namespace quorvik {

// The program's file version in four parts: major.minor.release.build
// (the project version completed with ".0").
std::string programFileVersion();

}  // namespace quorvik
