// The shapefile export buttons: the export tab's calculation areas and the
// strip road tab's strip roads.
#include "common/language.h"
#include "export/shape/shapeexport.h"
#include "workspace/childform.h"

namespace quorvik {

namespace fs = std::filesystem;

namespace {

// The workspace's account of one shapefile export.
TChildForm::TShapeExportResult accountOf(const shapeexport::TShapeFilesResult& r) {
  // The workspace's account keeps only whether files were written, their base path and the
  // failure. The name-too-long case reaches the user as a message from the caller and is not
  // carried in the account.
  TChildForm::TShapeExportResult result;
  result.written = r.written;
  result.basePath = r.basePath;
  result.failure = r.failure;
  return result;
}

}  // namespace

// With no remaining prognoses this returns an empty account and writes nothing. The caller can
// tell this case apart only by the account's defaults.
TChildForm::TShapeExportResult TChildForm::BtnExporteraPrognosdataClick(const fs::path& outputRoot) {
  if (!kvarPrognoser) {
    showMessage(sel("Finns inga beräkningsytor att exportera för objektet.", "No calc. areas exit to export.",
                    "Finns inga beregningsflater att exportera för objektet.", "", "F"));
    return {};
  }
  Label35Visible = false;
  // A blank name becomes "test" and is stored back in the edit, so later exports reuse it. The
  // cleaned name is used twice: as the folder under outputRoot and as the files' base name.
  if (texts.LblEdShpName.empty()) texts.LblEdShpName = "test";
  const std::string name = shapeexport::cleanFileName(texts.LblEdShpName);
  const shapeexport::TShapeFilesResult r = shapeexport::writeCalcAreaShapes(exportResults(), outputRoot / name, name);
  // A name that is too long gets its own message and takes precedence over the general failure
  // message built from r.failure.
  if (r.nameTooLong)
    showMessage(sel("Kunde inte skapa shapefil. Prova att korta filnamnet.", "Could not export shp-file. Try shorter name.",
                    "Kunde inte skapa shapefil. Prova att korta filnamnet.", "", "F"));
  else if (!r.written)
    showMessage(shapeexport::cannotCreateMessage(r.failure));
  Label35Visible = r.written;
  return accountOf(r);
}

// The file name follows the strip road tab's choice: "stickvagar_alla" when all boom angles are
// selected, otherwise "stickvagar_nya". Unlike the calculation-area export, a success also shows
// "Done!".
TChildForm::TShapeExportResult TChildForm::BtnExporteraSvClick(const fs::path& outputRoot) {
  const std::string name = controls.rbAllaKranvinklarSv ? "stickvagar_alla" : "stickvagar_nya";
  const shapeexport::TShapeFilesResult r = shapeexport::writeStripRoadShapes(exportResults(), outputRoot / name, name);
  if (r.nameTooLong)
    showMessage(sel("Kunde inte skapa shapefil. Prova att korta filnamnet.",
                    "Could not create shape file. Try shorter file name.",
                    "Kunde inte skapa shapefil. Prova att korta filnamnet.", "", "F"));
  else if (!r.written)
    showMessage(shapeexport::cannotCreateMessage(r.failure));
  else
    showMessage(sel("Klar!", "Done!", "Ferdig!", "", "F"));
  return accountOf(r);
}

}  // namespace quorvik
