#pragma once
// The post-harvest inventory in the workspace: its species, its trees with
// the volumes and heights the class functions give them, and its two tables.
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/functions/classfunctions.h"
#include "common/colour.h"
#include "common/textgrid.h"
#include "layers/inventorytypes.h"

namespace quorvik {

struct TInventoryState {
  std::filesystem::path invPath;                  // folder of the last imported inventory file
  std::vector<TypeDefs::TInvTrsl> invTrslArr;     // the inventory's species
  std::vector<int> invTrslIndexArr;               // species code -> index into invTrslArr
  std::vector<TypeDefs::TInvTrad> invTradArr;     // the inventoried trees
  TTextGrid sgVolymInventerade;                   // by DBH class
  TTextGrid sgInventeringstrad;                   // by species
  // The species matching list vleTrslMatchn: one row per inventory species
  // (key the inventory's name, value the class name).
  std::vector<std::pair<std::string, std::string>> vleTrslMatchn;
  bool gbTrslMatchnInstVisible = false;
  RGB gbTrslMatchnInstColour{255, 128, 128};
  std::string CbInklVolInvCaption;
  bool BtnExporteraInvEnabled = false;
  bool btnImportInvEnabled = true;
};

// The import of the chosen inventory files, in the given order. Each file is
// read whole and checked; a file that fails gives a message naming it and the
// variable, and nothing of it is imported. The species table is that of the
// first file read. When at least one file was read, its trees replace the
// inventory; otherwise the inventory stays as it was. Returns whether anything was imported.
bool importInventory(TInventoryState& s, const std::vector<std::filesystem::path>& files,
                     std::vector<std::string>& messages);
// Another class for the species of row `row` of the matching list (the
// class name as picked); false when the row or the name is unknown.
bool matchInventorySpecies(TInventoryState& s, std::size_t row, const std::string& className);

// Gives every tree the volume and height of its class and fills both tables.
// Nothing happens without trees.
void updateInventoryTables(TInventoryState& s, const TFunctionsState& functions, const std::string& volEnhetStr);

}  // namespace quorvik
