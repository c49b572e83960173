#pragma once
// One simulation run: the objects, their thinning and the machine's files.
#include <string>
#include <vector>

#include "model.h"

namespace standsim {

// Simulates the run the options describe. The options must be valid
// (validate() returns ""); the same options give the same result.
SimResult simulate(const SimOptions& o);

// Notes for the user about the run (a requested number of stems or faults
// the objects could not hold).
std::vector<std::string> runNotes(const SimResult& r);

}  // namespace standsim
