// The map image layer: a world file and a JPEG file (the input holds both),
// read, checked against an object and fitted to a map's ranges.
#include <cstdint>
#include <string>

#include "common.h"
#include "layers/maplayerfiles.h"

using namespace quorvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzzing::maxInput) return -1;
  const auto [world, jpeg] = fuzzing::twoFiles(fuzzing::textOf(data, size));
  fuzzing::scratchFile(".jgw", world);
  const auto image = fuzzing::scratchFile(".jpg", jpeg);
  TWorldFile read;
  (void)readWorldFile(worldFilePath(image), read);
  (void)jpegSize(image);
  TLayerObject object;
  object.SWEREF99 = 1;
  object.minX = 6400000, object.maxX = 6400100, object.minY = 500000, object.maxY = 500100;
  for (const bool newFile : {true, false}) {
    TMapImage loaded;
    if (!loadMapImage(image, object, newFile, loaded).empty()) continue;
    (void)fitMapBackground(loaded, 500000, 500100, 6400000, 6400100);
    (void)fitMapBackground(loaded, loaded.minEasting(), loaded.maxEasting(), loaded.minNorthing(), loaded.maxNorthing());
  }
  return 0;
}
