// The export tab's button: the Forestand document, the OGI document and the
// WKT file of one object, written into a folder named after it; and the
// steps that change the results before those documents are built.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/area/squarefigures.h"
#include "analysis/prognosis/wholeobjectprognosis.h"
#include "common/language.h"
#include "geodesy/coordtransform.h"
#include "export/forestand/forestandexport.h"
#include "export/ogi/ogiexport.h"
#include "workspace/childform.h"

namespace quorvik {

TExportResults TChildForm::exportResults() const {
  return TExportResults{
      .stems = stems,
      .stemRead = stemRead,
      .readFiles = readFiles,
      .voStrList = voStrList,
      .ids = machObjVo.empty() ? TypeDefs::TIDReferences{} : machObjVo.front(),
      .datumStr = datumStr,
      .startDate = startDate,
      .Manufacturer = Manufacturer,
      .SWEREF99 = SWEREF99,
      .referenceSystemCode = env_.referenceSystemCode,
      // Codes 2 and 3 name their systems; any other code keeps the Swedish
      // choice (SWEREF 99 TM or RT 90) rather than failing the export.
      .referenceSystem = env_.referenceSystemCode == 2 || env_.referenceSystemCode == 3
                             ? referenceSystem()
                             : CoordTransform::systemName(1, SWEREF99),
      .controls = controls,
      .texts = texts,
      .rules = analysisRules(),
      .areaGrid = areaGrid,
      .areaGridState = areaGridState,
      .clusters = clusters,
      .totAreal = totAreal,
      .lblAreal = lblAreal,
      .lblUttag = lblUttag,
      .kvarPrognoser = kvarPrognoser,
      .arealPrognosValda = arealPrognosValda,
      .stripRoads = stripRoads,
      .gnss = gnss,
      .series = series,
      .messages = messages,
      .exportTime = exportClock ? exportClock() : std::chrono::system_clock::now(),
  };
}

void TChildForm::smoothSquareFigures() { quorvik::smoothSquareFigures(areaGrid); }

bool TChildForm::sumWholeObjectPrognosis() {
  return quorvik::sumWholeObjectPrognosis(clusters, arealPrognosValda, kvarPrognoser);
}

std::string TChildForm::buildForestandDocument() {
  // 1.
  smoothSquareFigures();
  const bool P = kvarPrognoser ? sumWholeObjectPrognosis() : false;
  return quorvik::buildForestandDocument(exportResults(), P);
}

std::string TChildForm::buildOgiDocument(const std::filesystem::path& D, const std::string& N) {
  // 3.
  const bool P = kvarPrognoser ? sumWholeObjectPrognosis() : false;
  TOgiTexts texts = quorvik::buildOgiDocument(exportResults(), P);
  exportdoc::writeTextFile(D / (N + "_WKT.csv"), texts.wkt);
  Memo2.clear();
  return std::move(texts.document);
}

std::vector<std::filesystem::path> TChildForm::BitBtnExporteraForestandClick(const std::filesystem::path& outputRoot) {
  std::vector<std::filesystem::path> written;
  // The name comes from the production file's content: it must stay one
  // folder name inside outputRoot.
  const std::string N = exportdoc::cleanFileName(texts.LblEdFsName, "Forestand");
  const std::filesystem::path D = outputRoot / N;
  std::filesystem::path current = D;
  try {
    // 1.
    std::error_code ec;
    std::filesystem::create_directories(D, ec);
    if (ec) throw exportdoc::ExportFileError(D, ec.message());
    // 2. and 3.
    current = D / (N + ".xml");
    std::string text = buildForestandDocument();
    text += '\n';
    exportdoc::writeTextFile(current, text);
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
    exportdoc::writeTextFile(current, ogiText);
    written.push_back(current);
  } catch (const exportdoc::ExportFileError& e) {
    const std::string file = e.file().string();
    showMessage(sel("Kunde inte skriva " + file + ": " + e.what(), "Could not write " + file + ": " + e.what(),
                    "Kunde inte skriva " + file + ": " + e.what(), "", "F"));
  } catch (const std::exception& e) {
    const std::string file = current.string();
    showMessage(sel("Kunde inte skapa " + file + ": " + e.what(), "Could not create " + file + ": " + e.what(),
                    "Kunde inte skapa " + file + ": " + e.what(), "", "F"));
  }
  return written;
}

}  // namespace quorvik
