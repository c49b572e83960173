// The follow-up tab's handlers: the class functions, the harvested-tree
// selection, the comparison table and the inventory tables. Each forwards to
// its stage with the workspace's inputs.
#include "workspace/childform.h"
#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

// Choosing the harvested trees changes what the summary table counts, so the table is rebuilt
// straight after.
void TChildForm::UrvalAvverkade() {
  selectHarvestedTrees(selection, controls.selection, stems, functions, series, volEnhetStr);
  UpdateSammanstallning();
}

void TChildForm::UpdateSammanstallning() {
  updateSummaryTable(selection, controls.selection, stems, inventory.invTradArr, inventory.invTrslArr, totAreal,
                     volEnhetStr);
}

void TChildForm::edKranvinkelKeyPress(const std::string& text) {
  // An empty or blank crane angle falls back to "30". Only a selection that is neither all trees
  // nor the bio flag is chosen again.
  controls.selection.edKranvinkel = trim(text).empty() ? std::string("30") : text;
  if (!controls.selection.rbAllaTrad && !controls.selection.rbBioflagga) UrvalAvverkade();
}

void TChildForm::CbAnvBerArealClick() {
  auto& c = controls.selection;
  // The typed area can be edited only while the calculated area is not used; switching to it fills
  // an empty box with the total area, e.g. 12.5 from totAreal 12.5.
  selection.lblEdErsBerArealEnabled = !c.CbAnvBerAreal;
  if (!c.CbAnvBerAreal && trim(c.lblEdErsBerAreal).empty() && totAreal > 0) c.lblEdErsBerAreal = numText(totAreal);
  // The summary is redrawn only in the per-hectare view.
  if (c.CbPerHektar) UpdateSammanstallning();
}

void TChildForm::lblEdErsBerArealKeyPress(const std::string& text) {
  auto& c = controls.selection;
  std::string t = text;
  // Commas become points so that "2,5" parses as 2.5.
  for (char& ch : t)
    if (ch == ',') ch = '.';
  auto v = parseDouble(t);
  if (v && *v > 0) {
    c.lblEdErsBerAreal = t;
    if (c.CbPerHektar) UpdateSammanstallning();
  } else {
    // Input that is not a number above zero is dropped: the box goes back to the total area, or
    // empty when it is 0, and nothing is redrawn.
    c.lblEdErsBerAreal = totAreal > 0 ? numText(totAreal) : std::string();
  }
}

void TChildForm::ComboVolEnhetChange(const std::string& text) {
  controls.ComboVolEnhet = text;
  setVolEnhetStr();
  // Marking the mean-volume function unbuilt makes it be built again in the new unit before every
  // view that shows volumes is refreshed.
  functions.medelvolArr.built = false;
  UpdateKeyFigures();
  RefreshKeyFigures();
  UrvalAvverkade();
  UpdateInventoryTables();
  UpdateSammanstallning();
}

void TChildForm::ShowVolumeFunction() {
  showVolumeFunction(functions, series, volEnhetStr);
  UpdateInventoryTables();
}

void TChildForm::ShowHeightFunction() { showHeightFunction(functions, series); }

void TChildForm::chartVolymFunkMouseDown(const std::string& chart, int pointIndex) {
  functionChartMouseDown(series, chart, pointIndex);
}

void TChildForm::chartVolymFunkMouseUp(const std::string& chart, double y) {
  // When the release changed no function, nothing is redrawn.
  if (!functionChartMouseUp(functions, series, chart, y, volEnhetStr)) return;
  UpdateInventoryTables();  // the inventory trees take heights as well as volumes from the functions
  UpdateSammanstallning();
}

void TChildForm::btnAterstallVolymerClick() {
  resetClassFunction(functions.medelvolArr);
  ShowVolumeFunction();
  UpdateSammanstallning();
}

void TChildForm::BtnAterstallHojderClick() {
  resetClassFunction(functions.medelhojdArr);
  ShowHeightFunction();
  // Heights also feed the inventory trees, so their tables are rebuilt here too.
  UpdateInventoryTables();
  UpdateSammanstallning();
}

void TChildForm::UpdateInventoryTables() { updateInventoryTables(inventory, functions, volEnhetStr); }

void TChildForm::btnImportInvClick(const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return;
  std::vector<std::string> failures;
  const bool imported = importInventory(inventory, files, failures);
  // Each failure is shown, but the tables are refreshed only when the import reports success.
  for (const auto& m : failures) showMessage(m);
  if (!imported) return;
  UpdateInventoryTables();
  UpdateSammanstallning();
  inventory.CbInklVolInvCaption = sel("Volym ", "Volume", "Volum ", "Volume", "Määrä") + volEnhetStr + "*";
  inventory.BtnExporteraInvEnabled = true;
}

void TChildForm::vleTrslMatchnSetEditText(std::size_t row, const std::string& className) {
  // The summary changes only when the species match is taken.
  if (matchInventorySpecies(inventory, row, className)) UpdateSammanstallning();
}

// Without a grid there is nothing to copy, so the text is empty.
std::string TChildForm::miKopieraTabellClick(const TTextGrid* grid) { return grid ? copyTable(*grid) : std::string(); }

std::string TChildForm::MiKopieraMarkeringClick(const TTextGrid* grid, std::size_t left, std::size_t top,
                                                std::size_t right, std::size_t bottom) {
  return grid ? copySelection(*grid, left, top, right, bottom) : std::string();
}

}  // namespace quorvik
