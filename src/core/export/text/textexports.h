#pragma once
// The three tab-separated text exports of the analysis window: one line per
// harvested stem (the ticked columns), one per inventoried tree, one per log.
// Text is UTF-8; fields are separated by a tab, lines end with carriage
// return and line feed, and blanks and tabs at the end of a line are cut.
// Decimals use "." whatever the locale.
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/controls.h"
#include "harvest/typedefs.h"
#include "layers/inventorytypes.h"

namespace quorvik {

// The file contents.
std::string stemTextFile(const std::vector<TypeDefs::TStem>& stems, const TStemTextColumns& c);
std::string inventoryTextFile(const std::vector<TypeDefs::TInvTrad>& trees,
                              const std::vector<TypeDefs::TInvTrsl>& species, const TInventoryTextColumns& c,
                              const std::string& volEnhetStr);
std::string logTextFile(const std::vector<TypeDefs::TStem>& stems, const std::string& vo);

// One line of a text export: fields joined by tabs, characters below code 33
// cut from the end, carriage return and line feed added.
std::string textExportLine(const std::vector<std::string>& fields);

// Writes `text` as folder/name.txt (name cleaned of path separators and "..",
// "test" when empty) through a temporary file in the same folder and a rename,
// so a failure never leaves a partial file under the final name. Returns the
// path written; throws std::runtime_error naming the file and the reason.
std::filesystem::path writeTextExport(const std::filesystem::path& folder, const std::string& name,
                                      const std::string& text);

}  // namespace quorvik
