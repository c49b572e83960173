/*
 * Builds an object's calliper inventory as one text file: a header with the object name, the
 * species names and codes, then two parallel integer lists giving each standing tree's species
 * code and diameter in millimetres, in the trees' stored order. Names are converted to single-byte
 * Latin-1 before writing, and a tree's species index selects its entry in the species table.
 */
#include "inventory.h"

#include "common/numtext.h"

namespace standsim {

const std::vector<InventorySpecies>& inventorySpecies() {
  // Codes as an inventory system numbers them, not the species classes.
  static const std::vector<InventorySpecies> list = {
      {11, "Tall"}, {21, "Gran"}, {31, "Björk"}, {41, "Contorta"}, {51, "Övrigt löv"}};
  return list;
}

std::string inventoryFileName(const ObjectModel& obj) { return "inventory_" + std::to_string(obj.key) + ".inv"; }

std::vector<const Tree*> inventoriedTrees(const ObjectModel& obj) {
  std::vector<const Tree*> out;
  for (const auto& t : obj.trees)
    if (!t.removed) out.push_back(&t);
  return out;
}

// Rounds half to even: 154.5 mm gives 154, 155.5 gives 156.
int calliperDbh(const Tree& t) { return static_cast<int>(quorvik::roundHalfEven(t.dbh)); }

namespace {

// UTF-8 to ISO 8859-1 for the Latin-1 letters the names use.
std::string latin1(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == 0xC3 && i + 1 < utf8.size()) {
      // A 0xC3 lead byte and its continuation byte become one byte, the continuation plus 0x40
      // (0xB6 gives 0xF6); every other byte is copied unchanged.
      out += static_cast<char>(static_cast<unsigned char>(utf8[++i]) + 0x40);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A long integer list, ten values to a line after the type's line.
void intList(std::string& out, int nr, const std::vector<int>& values) {
  out += std::to_string(nr) + " 1";
  for (size_t i = 0; i < values.size(); ++i) {
    // Values 10, 20, ... start new lines, so 23 values lie on lines of 10, 10 and 3, the first
    // sharing its line with the type number.
    out += (i % 10 == 0 && i > 0) ? " \n" : " ";
    out += std::to_string(values[i]);
  }
  out += "~";
}

}  // namespace

std::string inventoryText(const ObjectModel& obj) {
  std::string out = "1 2 \nINV~1 3 \niso-8859-1~21 1 \n" + latin1(obj.name) + "~";
  out += "120 1 ";
  for (const auto& s : inventorySpecies()) out += "\n" + latin1(s.name);
  out += "~120 3";
  for (const auto& s : inventorySpecies()) out += " " + std::to_string(s.code);
  out += "~";
  std::vector<int> codes, dbhs;
  for (const Tree* t : inventoriedTrees(obj)) {
    codes.push_back(inventorySpecies()[t->species].code);
    dbhs.push_back(calliperDbh(*t));
  }
  intList(out, 652, codes);
  intList(out, 653, dbhs);
  return out + "\n";
}

}  // namespace standsim
