// The boundary layer: a polygon shapefile (the input holds the .shp and the
// .shx file) read into lines in the object's system, projected or geographic.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common.h"
#include "layers/maplayerfiles.h"

using namespace quorvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzzing::maxInput) return -1;
  const auto [shp, shx] = fuzzing::twoFiles(fuzzing::textOf(data, size));
  auto path = fuzzing::scratchFile(".shp", shp);
  fuzzing::scratchFile(".shx", shx);
  path.replace_extension();
  for (const int sweref : {1, 0}) {
    const TBoundaries b = loadBoundaries(path, sweref, sweref ? "SWEREF99" : "RT90");
    if (!b.loaded() && !b.lines.empty()) std::abort();  // a refused layer has no lines
  }
  return 0;
}
