#pragma once
// The OGI export (StanForD 2010 ObjectGeographicalInstruction 4.1): one
// feature per calculation area with its outline as GeoJSON in WGS 84, its
// key figures and, for the prognosis, the thinning-template bands; beside
// it a text file with every calculation area's outline as WKT. The builder
// is TChildForm::buildOgiDocument; the pieces below are its rules.
#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "export/forestandexport.h"
#include "geodesy/coordtransform.h"
#include "settings/tinst.h"

namespace quorvik::ogi {

// The StanForD 2010 namespace of the document and its schema file.
inline constexpr const char* stanfordNamespace = "urn:quillane:stanford2010";
inline constexpr const char* schemaFile = "ObjectGeographicalInstruction_V4p1.xsd";
// The SS 637009 register: unit URIs are "<base>/unit/<name>", inventory
// objectives "<base>/code_inventory_objective/<code>". This project's own URI.
inline constexpr const char* ss637009RegisterUri = "https://quorvik.quillane.se/forestand/register";

// A file of the export that could not be written: which, and why.
class ExportFileError : public std::runtime_error {
 public:
  ExportFileError(std::filesystem::path file, const std::string& reason)
      : std::runtime_error(reason), file_(std::move(file)) {}
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

// Writes text as the whole file through a temporary file and a rename (an
// old file is replaced only by the whole new text). Throws ExportFileError
// with the system's reason.
void writeTextFile(const std::filesystem::path& fileName, std::string_view text);

// A name built from file content made safe as one folder or file name: path
// separators, drive colons, control characters and ".." become "_"; an empty
// or all-dots result becomes `fallback`.
std::string cleanFileName(std::string_view name, std::string_view fallback);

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
