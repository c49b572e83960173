#pragma once
// Shapefile exports of an analysis: the calculation areas as one square
// polygon per harvested grid square with the removal and prognosis figures of
// its calculation area, and the strip roads as one line per road segment.
// The export handlers are methods of the workspace (TChildForm); this header
// holds the pieces they share.
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace quorvik::shapeexport
