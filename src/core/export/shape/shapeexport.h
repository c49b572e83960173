#pragma once
// Shapefile exports of an analysis: the calculation areas as one square
// polygon per harvested grid square with the removal and prognosis figures of
// its calculation area, and the strip roads as one line per road segment.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export/exportresults.h"

namespace quorvik::shapeexport {

// The well-known text of the projection file for the object's reference
// system: the installation's reference-system code 2 gives LKS-92 / Latvia TM
// and 3 ETRS-TM35FIN; with code 1 the workspace's SWEREF99 flag decides
// (1 SWEREF 99 TM, 0 RT 90 2.5 gon V, anything else an empty text).
std::string projectionText(int sweref99, int referenceSystemCode);

// A file name taken from the window or from file content, safe to use as one
// name inside the export folder: path separators, the other characters a
// Windows file name cannot hold (: * ? " < > |) and control characters become
// "_", every ".." becomes "_", and a name left empty or made of dots only
// becomes "test".
std::string cleanFileName(std::string_view name);

// The dBASE names of the calculation-area table's 26 fields in table order,
// Swedish or English: a dBASE field name holds at most 10 characters, so
// longer names are cut to 10, and a cut name that repeats an earlier one
// becomes its first 8 characters + "_1" ("_2", ...), as GIS programs name them.
std::vector<std::string> calcAreaFieldNames(bool swedish);

// UTF-8 text as the single-byte (ISO 8859-1) text the attribute table holds:
// characters beyond that set become "?"; bytes that are not UTF-8 are kept.
std::string attributeText(std::string_view utf8);

// The message for a shapefile that could not be created, with the reason.
std::string cannotCreateMessage(const std::string& reason);

// What writing one shapefile came to: whether its files were written and
// where (basePath: the folder and name the extensions .shp, .shx, .dbf and
// .prj are added to), or which file could not be created or written and why.
// A failure leaves no file under a final name.
struct [[nodiscard]] TShapeFilesResult {
  bool written = false;
  std::filesystem::path basePath;
  std::string failure;       // empty when written
  bool nameTooLong = false;  // the files could not be created because the name is too long
};

// The calculation areas as one square polygon per harvested grid square of a
// calculation area, with its figures, into folder/name.* (the folder is made
// when missing; existing files of the name are replaced).
TShapeFilesResult writeCalcAreaShapes(const TExportResults& w, const std::filesystem::path& folder,
                                      const std::string& name);
// The strip roads as one line per segment of the strip road layer, into folder/name.*.
TShapeFilesResult writeStripRoadShapes(const TExportResults& w, const std::filesystem::path& folder,
                                       const std::string& name);

}  // namespace quorvik::shapeexport
