#pragma once
// Classic production files (.pri) of the simulated machine, in the layout
// of a John Deere TimberMatic file: the stems and logs of a production
// document as the classic integer tables (positions in 0.00001 degrees,
// volumes in whole m3 and thousandths).
#include <string>

#include "model.h"

namespace standsim {

// The classic text of one file of the run (the same stems as its hpr
// document; multi-tree stems are written as single stems).
std::string priDocument(const SimResult& r, const FileSpec& file);

}  // namespace standsim
