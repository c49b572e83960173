#pragma once
// The files the machine delivered, and the faults real deliveries show.
#include "model.h"

namespace standsim {

// Splits the stems into files (per object, or one stream when aggregated;
// by count or by working day), repeats the requested duplicates at the start
// of the following file, and adds the washed file when asked for.
void assignFiles(SimResult& r);

// Stems without position (in runs), felled stems never processed, DBH
// registration errors and boom angles of 0, each on its own stems.
void applyFaults(SimResult& r);

}  // namespace standsim
