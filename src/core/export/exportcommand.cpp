// The export tab's button: the Forestand document, the OGI document and the
// WKT file of one object, written into a folder named after it.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "workspace/childform.h"
#include "common/language.h"
#include "export/ogiexport.h"

namespace quorvik {

std::vector<std::filesystem::path> TChildForm::BitBtnExporteraForestandClick(const std::filesystem::path& outputRoot) {
  std::vector<std::filesystem::path> written;
  // The name comes from the production file's content: it must stay one
  // folder name inside outputRoot.
  const std::string N = ogi::cleanFileName(texts.LblEdFsName, "Forestand");
  const std::filesystem::path D = outputRoot / N;
  std::filesystem::path current = D;
  try {
    // 1.
    std::error_code ec;
    std::filesystem::create_directories(D, ec);
    if (ec) throw ogi::ExportFileError(D, ec.message());
    // 2. and 3.
    current = D / (N + ".xml");
    std::string text = buildForestandDocument();
    text += '\n';
    ogi::writeTextFile(current, text);
    written.push_back(current);
    // 4. The OGI document; the WKT file is written on the way.
    current = D / (N + "_WKT.csv");
    std::string ogiText = buildOgiDocument(D, N);
    written.push_back(current);
    // 5. and 6.
    Memo2.clear();
    ogiText = ogi::commandReplacements(std::move(ogiText));
    // 7.
    current = D / (N + ".ogi");
    ogiText += '\n';
    ogi::writeTextFile(current, ogiText);
    written.push_back(current);
  } catch (const ogi::ExportFileError& e) {
    forestandRes.reset();
    const std::string file = e.file().string();
    showMessage(sel("Kunde inte skriva " + file + ": " + e.what(), "Could not write " + file + ": " + e.what(),
                    "Kunde inte skriva " + file + ": " + e.what(), "", "F"));
  } catch (const std::exception& e) {
    forestandRes.reset();
    const std::string file = current.string();
    showMessage(sel("Kunde inte skapa " + file + ": " + e.what(), "Could not create " + file + ": " + e.what(),
                    "Kunde inte skapa " + file + ": " + e.what(), "", "F"));
  }
  return written;
}

}  // namespace quorvik
