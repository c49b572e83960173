#pragma once
// The calliper inventory after the thinning: every tree left standing in an
// object, measured to the whole millimetre, written as a classic variable
// file (.inv): 120/1 species names, 120/3 species codes, 652/1 each tree's
// species code, 653/1 each tree's diameter in mm.
#include <string>
#include <vector>

#include "model.h"

namespace standsim {

// The species of the inventory: its own code and name per simulated species
// (ISO 8859-1 names, as classic files are written).
struct InventorySpecies {
  int code = 0;
  std::string name;  // UTF-8, for the truth
};
const std::vector<InventorySpecies>& inventorySpecies();

// The file name of an object's inventory.
std::string inventoryFileName(const ObjectModel& obj);
// The trees the inventory lists, in order: the standing trees.
std::vector<const Tree*> inventoriedTrees(const ObjectModel& obj);
// A tree's diameter as the calliper gives it, mm.
int calliperDbh(const Tree& t);
// The whole inventory file.
std::string inventoryText(const ObjectModel& obj);

}  // namespace standsim
