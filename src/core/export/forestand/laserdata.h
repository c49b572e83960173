#pragma once
// Laser-scanned forest data read from a Forestand document: a grid of square
// cells with the stand's basal area and weighted height, kept where they
// overlap the object's area grid. The calculation areas attach the cells
// and the prognosis may use them.
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/calcareas/calcareas.h"  // TypeDefs::TFsGridData

namespace quorvik {

// The object's area grid in metres: eastings areaMinY..areaMaxY, northings
// areaMinX..areaMaxX.
struct TLaserArea {
  double minEasting = 0, maxEasting = 0, minNorthing = 0, maxNorthing = 0;
};

struct TLaserData {
  std::vector<TypeDefs::TFsGridData> cells;  // the cells overlapping the area grid
  // The document's box contains the area grid: its path is remembered.
  bool covers = false;
  std::string message;  // shown when not empty; the cells are then empty
};

// Reads the document at `path`. Its bounding box must contain the area grid
// strictly on all four sides; a document that cannot be read, has no
// inventory activity, or holds an overlapping cell without its population
// (basal area and weighted height) or without a square loads no cell, with a
// message naming the file.
TLaserData readLaserData(const std::filesystem::path& path, const TLaserArea& area);

}  // namespace quorvik
