// The text-file tabs' export buttons.
#include <stdexcept>

#include "workspace/childform.h"
#include "common/language.h"
#include "common/numtext.h"
#include "export/text/textexports.h"

namespace quorvik {

namespace {

// Writes one text export; shows the failure message and returns an empty path on failure.
template <class Show>
std::filesystem::path writeOrReport(const std::filesystem::path& folder, std::string& name, const std::string& text,
                                    bool& done, Show show) {
  // done is bound to the tab's label visibility. Clearing it first leaves the label hidden when
  // writing fails.
  done = false;
  // A whitespace-only name becomes "test" and is written back into the caller's field, so the edit
  // shows what was used.
  if (trim(name).empty()) name = "test";
  try {
    auto p = writeTextExport(folder, name, text);
    done = true;
    return p;
  } catch (const std::exception& e) {
    show(sel("Kunde inte exportera textfil. Prova att korta filnamnet.", "Could not export txt-file. Try shorter name.",
             "Kunde inte exportera textfil. Prova att korta filnamnet.", "Could not export txt-file. Try shorter name.",
             "F") +
         " (" + e.what() + ")");
    return {};
  }
}

}  // namespace

std::filesystem::path TChildForm::btnExporteraHprClick(const std::filesystem::path& folder) {
  // An empty folder argument means the folder of the production files (hprPath).
  return writeOrReport(folder.empty() ? hprPath : folder, texts.lblEdHprName, stemTextFile(stems, stemTextColumns),
                       Label17Visible, [this](const std::string& m) { showMessage(m); });
}

std::filesystem::path TChildForm::BtnExporteraInvClick(const std::filesystem::path& folder) {
  // The inventory export falls back to the inventory's own folder rather than hprPath.
  return writeOrReport(
      folder.empty() ? inventory.invPath : folder, LblEdInvTextName,
      inventoryTextFile(inventory.invTradArr, inventory.invTrslArr, inventoryTextColumns, volEnhetStr), Label22Visible,
      [this](const std::string& m) { showMessage(m); });
}

std::filesystem::path TChildForm::BtnExporteraStockDataClick(const std::filesystem::path& folder) {
  // The log export takes the first contract number that was read, or an empty one when no document
  // named a contract.
  const std::string vo = machObjVo.empty() ? std::string() : machObjVo.front().vo;
  return writeOrReport(folder.empty() ? hprPath : folder, LblEdStockDataTextName, logTextFile(stems, vo),
                       Label49Visible, [this](const std::string& m) { showMessage(m); });
}

}  // namespace quorvik
