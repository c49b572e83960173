// The export tab's button: the Forestand document, the OGI document and the
// WKT file of one object, written into a folder named after it; and the
// steps that change the results before those documents are built.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/language.h"
#include "common/numtext.h"
#include "geodesy/coordtransform.h"
#include "export/forestand/forestandexport.h"
#include "export/forestand/forestandparser2.h"
#include "export/ogi/ogiexport.h"
#include "workspace/childform.h"

namespace quorvik {

using exportdoc::roundInt;
using exportdoc::roundTo;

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

void TChildForm::smoothSquareFigures() {
  const int rows = areaGrid.rows(), cols = areaGrid.cols();
  for (int r = 0; r < rows; ++r)
    for (int q = 0; q < cols; ++q) {
      TypeDefs::TGridData& sq = areaGrid.at(r, q);
      if (!(sq.area > 0)) continue;
      double antal = 0, gy = 0, m3fub = 0, m3sk = 0, share = 0;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dq = -1; dq <= 1; ++dq) {
          if (!areaGrid.inside(r + dr, q + dq)) continue;
          const TypeDefs::TGridData& n = areaGrid.at(r + dr, q + dq);
          if (!(n.area > 0)) continue;
          antal += n.antal;
          gy += n.gy;
          m3fub += n.m3fub;
          m3sk += n.m3sk;
          share += n.area;
        }
      const double ha = share * areaGrid.squareArea();
      sq.utjAntalHa = static_cast<int>(roundHalfEven(antal / ha));
      sq.utjGy = gy / ha;
      sq.utjM3fubHa = m3fub / ha;
      sq.utjM3skHa = m3sk / ha;
    }
}

bool TChildForm::sumWholeObjectPrognosis() {
  if (clusters.empty() || clusters.back().subClusters.empty()) return false;
  const std::size_t summaryIndex = clusters.size() - 1;
  TypeDefs::TSubCluster& W = clusters.back().subClusters.front();

  // 1.
  arealPrognosValda = 0;
  W.gKvot = 0;
  W.trslKvarArr.clear();
  W.trslForeArr.clear();
  // 2. The successful areas' tables; heights and diameters weighted by basal area.
  for (std::size_t i = 0; i < summaryIndex; ++i) {
    const TypeDefs::TCluster& c = clusters[i];
    if (!c.kvarPrognos) continue;
    for (const TypeDefs::TSubCluster& C : c.subClusters) {
      if (!(C.area > 0) || !C.successful) continue;
      arealPrognosValda += C.area;
      W.gKvot += C.gKvot * C.trslKvarArr[0][1];
      for (std::size_t s = 0; s < 6; ++s)
        for (std::size_t v = 0; v < 6; ++v) {
          const bool weighted = v == 3 || v == 4;
          W.trslKvarArr[s][v] += weighted ? C.trslKvarArr[s][v] * C.trslKvarArr[s][1] : C.trslKvarArr[s][v];
          W.trslForeArr[s][v] += weighted ? C.trslForeArr[s][v] * C.trslForeArr[s][1] : C.trslForeArr[s][v];
        }
    }
  }
  // 3.
  W.gKvot = W.trslKvarArr[0][1] > 0 ? W.gKvot / W.trslKvarArr[0][1] : -1;
  // 4.
  for (TypeDefs::TStandTable* t : {&W.trslKvarArr, &W.trslForeArr})
    for (std::size_t s = 0; s < 6; ++s)
      if ((*t)[s][1] > 0) {
        (*t)[s][3] /= (*t)[s][1];
        (*t)[s][4] /= (*t)[s][1];
      }
  // 5.
  W.successful = false;
  W.resultMessage = "Prognos för kvarvarande skog misslyckades.";
  // 6.
  bool done = false;
  if (arealPrognosValda > 0 && W.area > 0) {
    const double a = W.trslDbhUttArr[0][TypeDefs::TSpeciesDbhTable::allClasses][1] / W.area;
    const double b = a + W.trslKvarArr[0][1] / arealPrognosValda;
    if (b > 0) {
      W.gStyrka = a / b;
      W.resultMessage = sel("Gallringsstyrka: ", "Thinning grade: ", "Tynningsstyrka: ", "", "Harvennusvoimakkuus: ") +
                        std::to_string(roundInt(100 * W.gStyrka)) + " %\r\nGallringskvot: " +
                        forestand::generalText(roundTo(W.gKvot, 2));
      W.successful = true;
      done = true;
    }
  }
  // 7.
  if (!done) {
    kvarPrognoser = false;
    clusters.back().kvarPrognos = false;
  }
  return W.successful;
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
