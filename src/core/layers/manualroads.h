#pragma once
// Strip roads walked in the field with a GPS, from point or line
// shapefiles: one line per shape in the object's reference system, and
// their total length.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quorvik {

struct TManualRoads {
  // One run of (easting, northing) vertices per shape part, in file order.
  std::vector<std::vector<std::pair<double, double>>> lines;
  double length = 0;  // m: along each run; the jump from one shape or part to the next is not counted
  // The files that could not be read, each message naming its file; those
  // files were skipped and the others read.
  std::vector<std::string> failures;
  // The message when vertices were in the other projected system (then no
  // line is kept); empty when every vertex was in the object's system.
  std::string mismatch;
};

// Reads every file in order. Geographic vertices (x below 100: longitude,
// latitude) are projected into `systemName`; projected ones must be in the
// object's system (SWEREF99: 1 SWEREF 99 TM, eastings below 1 000 000; 0 RT
// 90, eastings above). Shape types point, point with z and arc are read.
TManualRoads loadManualRoads(const std::vector<std::filesystem::path>& files, int SWEREF99,
                             const std::string& systemName);

// "Manuellt uppgångna stickvägar:", a line break and the length in whole metres.
std::string manualRoadsLabel(double length);

}  // namespace quorvik
