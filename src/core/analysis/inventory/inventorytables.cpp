/*
 * Imports post-harvest inventory files into TInventoryState, lets the user match each inventory
 * species to another class name, and turns the imported trees into two tables. importInventory
 * reads the files in order, keeps the species table of the first file read without failure and
 * joins the trees of every such file, replacing the state only when at least one file was read.
 * matchInventorySpecies edits one row of the matching list that the import builds.
 * updateInventoryTables gives each tree the row-2 value of its DBH class from both class functions
 * and sums count and volume by class and by species, so it has to run again whenever the functions
 * or the trees change.
 */
#include "analysis/inventory/inventorytables.h"

#include <array>
#include <optional>

#include "common/language.h"
#include "common/numtext.h"
#include "layers/inventoryfile.h"

namespace quorvik {

bool importInventory(TInventoryState& s, const std::vector<std::filesystem::path>& files,
                     std::vector<std::string>& messages) {
  // Stays unset until a file reads without failure; later files get it as a pointer, the first
  // file gets null.
  std::optional<TInventorySpecies> table;
  std::vector<TypeDefs::TInvTrad> trees;
  std::filesystem::path lastPath;
  bool any = false;
  for (const auto& file : files) {
    TInventoryRead r = readInventoryFile(file, table ? &*table : nullptr);
    // A failed file adds nothing and does not stop the loop; its message names the file, the
    // variable when one is reported, and the failure text.
    if (!r.failure.empty()) {
      std::string m = sel("Inventeringsfilen kunde inte importeras: ", "Could not import the inventory file: ",
                          "Inventeringsfilen kunde inte importeras: ", "Could not import the inventory file: ",
                          "Could not import the inventory file: ") +
                      file.string();
      if (!r.variable.empty()) m += ", " + sel("variabel ", "variable ", "variabel ", "variable ", "variable ") + r.variable;
      m += ": " + r.failure;
      messages.push_back(m);
      continue;
    }
    // Only the first good file sets the table, and a file without species sets an empty one, so
    // the table is always set whenever `any` is true and the `table->` reads below can rely on
    // that.
    if (!table) {
      // The first file read gives the species table (empty without one).
      table = r.species ? *r.species : TInventorySpecies{};
    }
    trees.insert(trees.end(), r.trees.begin(), r.trees.end());
    // Ends as the folder of the last file that succeeded, which need not be the last file given.
    lastPath = file.parent_path();
    any = true;
  }
  // With no file read, the previous trees, species and tables are all kept.
  if (!any) return false;
  s.invPath = lastPath;
  // invPath ends with the platform separator unless it is empty.
  if (!s.invPath.empty()) s.invPath += std::filesystem::path::preferred_separator;
  s.invTrslArr = table->names;
  s.invTrslIndexArr = table->indexOfCode;
  s.invTradArr = std::move(trees);
  // The matching list is rebuilt in invTrslArr order, so row i of vleTrslMatchn always belongs to
  // invTrslArr[i], and matchInventorySpecies depends on that.
  s.vleTrslMatchn.clear();
  const auto& classNames = speciesMatchNames();
  // fsSpIndex is 1-based: species index 1 takes classNames[0].
  for (const auto& sp : s.invTrslArr) s.vleTrslMatchn.emplace_back(sp.trslNamn, classNames[sp.fsSpIndex - 1]);
  s.gbTrslMatchnInstVisible = true;
  return true;
}

// Finds className in the same list the import used and stores its 1-based position; `row` indexes
// both invTrslArr and vleTrslMatchn, which the import keeps the same length.
bool matchInventorySpecies(TInventoryState& s, std::size_t row, const std::string& className) {
  if (row >= s.invTrslArr.size()) return false;
  const auto& names = speciesMatchNames();
  // The first equal name wins; an unknown name leaves both the species and the list unchanged.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == className) {
      s.invTrslArr[row].fsSpIndex = static_cast<std::uint8_t>(i + 1);
      s.vleTrslMatchn[row].second = className;
      return true;
    }
  return false;
}

void updateInventoryTables(TInventoryState& s, const TFunctionsState& functions, const std::string& volEnhetStr) {
  // Without trees both tables keep whatever they held before.
  if (s.invTradArr.empty()) return;
  // 1. Volumes and heights from the functions in use; sums by class.
  std::array<double, 21> count{}, volume{};
  const size_t nSpecies = s.invTrslArr.size();
  std::vector<double> spCount(nSpecies), spVolume(nSpecies);
  // vol and tradHojd are overwritten from row 2, the functions in use, so a user's edit of a class
  // reaches every tree of that class; index 0 of count and volume sums all classes.
  for (auto& t : s.invTradArr) {
    const int k = dbhClass(t.dbh);
    t.vol = functions.medelvolArr.rows[2][k];
    t.tradHojd = functions.medelhojdArr.rows[2][k];
    count[k] += 1, count[0] += 1;
    volume[k] += t.vol, volume[0] += t.vol;
    // A tree whose species index lies outside the species table still counts in the class totals
    // but in no species column, so the species columns can add up to less than the total column.
    if (t.invTrslIndex < nSpecies) spCount[t.invTrslIndex] += 1, spVolume[t.invTrslIndex] += t.vol;
  }
  // 2. By DBH class.
  TTextGrid& g = s.sgVolymInventerade;
  // Four rows by 22 columns: column 0 holds the captions, column 1 the total (class 0), and
  // columns 2..21 classes 1..20, so the column is always k + 1.
  g.cells.assign(4, std::vector<std::string>(22));
  g.colWidths.assign(22, 0);
  g.colWidths[0] = 200;
  g.set(0, 0, sel("DBH-klass", "DBH-class", "DBH-klasse", "DBH-class", "DBH luokka"));
  g.set(0, 1, sel("Totalt", "Total", "Total", "Total", "Kaikki yhteensä"));
  for (int k = 1; k <= dbhClassCount; ++k) g.set(0, static_cast<size_t>(k + 1), dbhClassHeader(k));
  g.set(1, 0, sel("Medelvolym ", "Mean stem vol ", "Medelvolum ", "Mean stem vol ", "Keskitilavuus") + volEnhetStr);
  g.set(2, 0, sel("Antal stammar", "No of stems", "Antall stammer", "No of stems", "Lukumäärä"));
  g.set(3, 0, sel("Volym ", "Volume ", "Volum ", "Volume ", "Määrä") + volEnhetStr);
  for (int k = 0; k <= dbhClassCount; ++k) {
    const size_t col = static_cast<size_t>(k + 1);
    // The total mean is volume over count of the trees (0.2 + 0.3 + 0.4 m3 over 3 trees gives
    // 0.3); a class's mean is the function value itself, shown only when positive.
    if (k == 0) {
      if (count[0] > 0 && volume[0] > 0) g.set(1, col, numText(given01(volume[0] / count[0])));
    } else if (functions.medelvolArr.rows[2][k] > 0) {
      g.set(1, col, numText(functions.medelvolArr.rows[2][k]));
    }
    // Classes without trees or with zero volume are left blank rather than showing 0.
    if (count[k] > 0) g.set(2, col, std::to_string(static_cast<long long>(count[k])));
    if (volume[k] > 0) g.set(3, col, numText(given01(volume[k])));
  }
  // 3. By species.
  TTextGrid& t = s.sgInventeringstrad;
  // Column 1 is the total and column i + 2 is species i of invTrslArr.
  t.cells.assign(4, std::vector<std::string>(nSpecies + 2));
  t.colWidths.assign(nSpecies + 2, 60);
  t.colWidths[0] = 200;
  t.set(0, 1, sel("Totalt", "Total", "Totalt", "Total", "Kaikki yhteensä"));
  for (size_t i = 0; i < nSpecies; ++i) t.set(0, i + 2, s.invTrslArr[i].trslNamn);
  t.set(1, 0, sel("Antal stammar", "No of stems", "Antall stammer", "No of stems", "Lukumäärä"));
  t.set(2, 0, sel("Volym ", "Volume ", "Volum ", "Volume ", "Määrä") + volEnhetStr);
  t.set(3, 0, sel("Medelstam ", "Mean stem vol ", "Medelstam ", "Mean stem vol ", "Keskirunko") + volEnhetStr);
  // Fills a column only when it has trees; the mean stem is volume over stems rounded to three
  // decimals, so 4.5 m3 over 6 stems gives 0.75.
  auto column = [&](size_t col, double n, double v) {
    if (n <= 0) return;
    t.set(1, col, std::to_string(static_cast<long long>(n)));
    t.set(2, col, numText(given01(v)));
    t.set(3, col, numText(static_cast<double>(roundHalfEven(v / n * 1000)) / 1000));
  };
  column(1, count[0], volume[0]);
  for (size_t i = 0; i < nSpecies; ++i) column(i + 2, spCount[i], spVolume[i]);
}

}  // namespace quorvik
