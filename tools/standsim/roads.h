#pragma once
// The harvester's strip roads and working spots.
#include "model.h"
#include "random.h"

namespace standsim {

// Parallel strip roads across the object, driven back and forth with a turn
// along the edge between one road and the next (ObjectModel::lines).
void layStripRoads(ObjectModel& obj, const SimOptions& o, Rng& rng);

// Marks every tree standing within half the road width of a road line
// (the first line driven when several hold it).
void findRoadTrees(ObjectModel& obj, const SimOptions& o);

// Working spots along the lines, and which spot fells each road tree: the
// machine stops every spotMin..spotMax metres, but earlier when a road
// tree ahead would otherwise be out of the crane's reach.
void placeWorkingSpots(ObjectModel& obj, const SimOptions& o, Rng& rng);

// For every tree outside the roads, the first spot (in driving order) whose
// crane reaches it; -1 when none does.
void findReachableTrees(ObjectModel& obj, const SimOptions& o);

double lineLength(const Line& l);

}  // namespace standsim
