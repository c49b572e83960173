#pragma once
// The object before thinning: its boundary, its sub-stands and its trees.
#include "model.h"
#include "random.h"

namespace standsim {

// Builds object number `index` (0-based) of the run, centred at `centre`,
// with `areaHa` hectares; its sub-stands are numbered from `firstStandId`.
ObjectModel makeObject(const SimOptions& o, int index, Vec2 centre, double areaHa, int firstStandId);

// Ground altitude of the object's gentle terrain, m.
double groundAltitude(const ObjectModel& obj, Vec2 p);

}  // namespace standsim
