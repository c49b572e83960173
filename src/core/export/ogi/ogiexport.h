#pragma once
// The OGI export (StanForD 2010 ObjectGeographicalInstruction 4.1): one
// feature per calculation area with its outline as GeoJSON in WGS 84, its
// key figures and, for the prognosis, the thinning-template bands; beside
// it a text file with every calculation area's outline as WKT.
#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "export/exportdoc.h"
#include "export/exportresults.h"
#include "geodesy/coordtransform.h"
#include "settings/tinst.h"

namespace quorvik {

// The OGI document and the WKT file's text of an analysed object.
struct TOgiTexts {
  std::string document;
  std::string wkt;
};
// `prognosis`: the whole object's prognosis was summed (the remaining stand
// is a feature collection of its own).
TOgiTexts buildOgiDocument(const TExportResults& w, bool prognosis);

}  // namespace quorvik

namespace quorvik::ogi {

// The StanForD 2010 namespace of the document and its schema file.
inline constexpr const char* stanfordNamespace = "urn:quillane:stanford2010";
inline constexpr const char* schemaFile = "ObjectGeographicalInstruction_V4p1.xsd";
// The SS 637009 register: unit URIs are "<base>/unit/<name>", inventory
// objectives "<base>/code_inventory_objective/<code>". This project's own URI.
inline constexpr const char* ss637009RegisterUri = "https://quorvik.quillane.se/forestand/register";


// "2024-05-08T13:45:12.123+02:00" ("Z" for a zero offset).
std::string isoLocalDateTime(const exportdoc::LocalTime& t);
// "2024-05-08 13:45:12": the application's date-time format.
std::string applicationDateTime(const exportdoc::LocalTime& t);

// One ring of WGS 84 positions as the raw text that goes inside its array:
// "[lon, lat], " for every position but the last, "[lon, lat] " for it.
std::string ringPositionsText(const std::vector<GeoPoint>& positions);

// One colour band of the thinning template above the remaining stand.
struct TemplateSection {
  int orderFromBottom = 0;
  double minimum = 0;  // single-precision values as they convert to double
  double maximum = 0;
  long long colour = 0;
};
// The bands of the template named by a verdict at dominant height OH (m):
// empty when the verdict names no schedule and species part, no height
// interval applies, or the interval has no curve.
std::vector<TemplateSection> templateSections(const TypeDefs::TInst& inst, const std::array<int, 5>& verdict,
                                              double OH);
// The style of a prognosis feature from the colour of its grade class:
// green, yellow, else red (also without a grade class).
std::string prognosisStyle(const TypeDefs::TInst& inst, const std::array<int, 5>& verdict);

// The document's final replacements (letter case respected): U+FFFD, the
// Swedish letters and their double-encoded forms become plain letters.
std::string documentReplacements(std::string text);
// The command's replacements before writing, ignoring letter case: U+FFFD
// and the double-encoded Swedish letters.
std::string commandReplacements(std::string text);

}  // namespace quorvik::ogi
