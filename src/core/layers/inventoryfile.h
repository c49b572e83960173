#pragma once
// Inventory files: the classic variable files of a calliper inventory after
// the harvest. 120/1 species names and 120/3 species codes (same order),
// 652/1 the species code and 653/1 the diameter (mm) of every tree.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harvest/classicfile.h"
#include "layers/inventorytypes.h"

namespace quorvik {

class tinvobj : public tStanfordFile {
 public:
  // Makes the data lists of the inventory variables (222/3, 120/1, 120/3,
  // 651/1 .. 656/1, 671/1) that the file holds; a variable that is missing is
  // skipped. Returns the first bad integer piece of a variable the import
  // reads (120/3, 652/1, 653/1).
  std::optional<tStfdListError> MakeAllDataLists();
};

// The species class 1..5 an inventory species name matches: a class matches
// when either name contains the other, ignoring case; the last match wins;
// no match gives 5 ("Övrigt").
std::uint8_t matchSpeciesClass(const std::string& inventoryName);
// The five class names of the matching list, in class order.
const std::vector<std::string>& speciesMatchNames();

// The species table of an inventory: the names (matched to classes) and
// species code -> index into the names.
struct TInventorySpecies {
  std::vector<TypeDefs::TInvTrsl> names;
  std::vector<int> indexOfCode;  // -1 where no name has that code
};

// What one inventory file gave, or why it gave nothing.
struct TInventoryRead {
  std::optional<TInventorySpecies> species;  // the file's own table, when it has one
  std::vector<TypeDefs::TInvTrad> trees;
  std::string variable;  // the variable a failure is about ("653/1"), or the record
  std::string failure;   // empty when the file was read
};

// Reads one inventory file whole and checks it: every record parses, the
// inventory variables have known types, the lists are integers where numbers
// belong and of matching lengths, and every tree's species code is named by
// `table` (the first file's table) or, when none is given, by the file's own.
// On a failure nothing of the file is returned.
TInventoryRead readInventoryFile(const std::filesystem::path& file, const TInventorySpecies* table);
// The same over classic text already in memory.
TInventoryRead readInventoryText(std::string_view text, const TInventorySpecies* table);

}  // namespace quorvik
