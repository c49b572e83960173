#pragma once
// The analysis records: one analysis stem per accepted harvested tree, with
// its position, diameter, volumes and logs. Stem preparation fills them;
// every later analysis stage reads them and writes its own fields.
#include <cstdint>
#include <string>
#include <vector>

namespace TypeDefs {

struct TStemCoord {
  int RT90X = 0;  // northing of the machine (base) position, whole metres, installation system
  int RT90Y = 0;  // easting, same system
  int hoh = 0;    // altitude, m
  int machineDirection = 0;   // machine bearing recorded by the machine, degrees
  int craneAngle = 0;         // boom angle at felling, degrees
  int craneAngleLastLog = 0;  // boom angle at the last cut, degrees
  int craneLength = 0;        // boom extension, m
  double HDOP = 0;
  int numSatellites = 0;
  int calcMachineDir = 0;  // computed machine direction, degrees
  int kranRT90X = 0, kranRT90Y = 0;  // where the tree stood: northing, easting
};

struct TLog {
  double m3sob = 0;  // m3 over bark
  double m3sub = 0;  // m3 under bark
  int diamTopOb = 0;  // mm
  int diamTopUb = 0;  // mm
  int logLength = 0;  // cm
};

// Species classes: 1 pine, 2 spruce, 3 birch, 4 contorta pine, 5 other.
constexpr int speciesClassCount = 5;

struct TStem {
  std::int64_t stemKey = 0;
  std::uint8_t trslFS = 5;
  std::string harvDate;
  int bioAdapt = 0;  // 0 none, 1 stumps, 2 logging residues, 3 both
  int dbh = 0;       // mm, after corrections
  TStemCoord stemCoord;
  int heightLastCut = 0;  // cm
  int diamLastCut = 0;    // mm
  double m3sub = 0;
  double m3sk = 0;
  bool mth = false;
  std::uint8_t passed = 0;
  bool topplos = false;
  bool sammanslagen = false;
  int tradhojd = 0;  // tree height, cm
  int hoh = 0;
  int cluster = 0, subCluster = 0;
  int stemGr = 0;
  bool assignedCoord = false;
  std::vector<TLog> log;
};

}  // namespace TypeDefs
