// The inventory import: a classic inventory file read on its own and as a
// second file checked against the first file's species table.
#include <cstdint>
#include <cstdlib>

#include "common.h"
#include "layers/inventoryfile.h"

using namespace quorvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzzing::maxInput) return -1;
  const auto text = fuzzing::textOf(data, size);
  const TInventoryRead own = readInventoryText(text, nullptr);
  if (own.failure.empty()) {
    if (!own.species) return 0;
    // Read again against its own table: the same trees.
    const TInventoryRead again = readInventoryText(text, &*own.species);
    if (!again.failure.empty() || again.trees.size() != own.trees.size()) std::abort();
  } else if (!own.trees.empty()) {
    std::abort();  // on a failure nothing of the file is returned
  }
  TInventorySpecies table;
  table.names.resize(2);
  table.indexOfCode = {-1, 0, 1};
  (void)readInventoryText(text, &table);
  return 0;
}
