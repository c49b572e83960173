#pragma once
// StanForD 2010 HarvestedProduction documents of the simulated machine.
#include <functional>
#include <string>
#include <string_view>

#include "model.h"

namespace standsim {

// Writes one file of the run piece by piece to `sink` (pieces of about a
// megabyte), so that files of any size need little memory.
void writeHpr(const SimResult& r, const FileSpec& file, const std::function<void(std::string_view)>& sink);

// The text of one file of the run, encoded as UTF-8 (with a byte-order mark
// when the machine writes one).
std::string hprDocument(const SimResult& r, const FileSpec& file);

}  // namespace standsim
