#pragma once
// The records of a post-harvest calliper inventory: its species and its trees.
#include <cstdint>
#include <string>
#include <vector>

namespace TypeDefs {

// One species of the inventory: its own name and the species class 1..5 it is matched to.
struct TInvTrsl {
  std::string trslNamn;
  std::uint8_t fsSpIndex = 5;
};

// One inventoried tree. vol (m3, in the chosen volume unit) and tradHojd (m)
// come from the class functions of the harvested stems.
struct TInvTrad {
  std::uint8_t invTrslIndex = 0;  // index into the species list
  int dbh = 0;                    // mm
  double vol = 0;
  double tradHojd = 0;
};

}  // namespace TypeDefs
