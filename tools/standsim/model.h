#pragma once
// The simulated world: objects with their sub-stands and trees, the strip
// roads and working spots of the harvester, and the stems it recorded.
#include <cstdint>
#include <string>
#include <vector>

#include "geometry.h"
#include "makers.h"
#include "options.h"

namespace standsim {

struct Tree {
  Vec2 pos;                // SWEREF 99 TM, m
  float ground = 0;        // altitude of the ground, m
  std::uint8_t stand = 0;  // index into the object's stands
  std::uint8_t species = 0;  // 0 pine, 1 spruce, 2 birch, 3 contorta, 4 other broadleaf
  std::uint16_t shape = 0; // per-tree draw for bucking choices
  double dbh = 0;          // mm over bark at 1.3 m
  double height = 0;       // m
  int road = -1;           // strip road line whose width holds the tree, -1 outside
  int spot = -1;           // working spot that handles the tree, -1 out of reach
  bool removed = false;    // harvested
  int stem = -1;           // index into SimResult::stems when harvested
  double m3sub = 0;        // under bark, as bucked (sum of its logs as written)
};

struct SubStand {
  int id = 0;              // 1.. over all objects
  StandSpec spec;
  Polygon polygon;
  double areaHa = 0;
  Vec2 seed;               // the Voronoi seed that defines the sub-stand
  // How far the basal area before the thinning lies above the thinning
  // template's thin-now line (0.1: 10 % above it).
  double aboveThinNow = 0;
  double thinNow = 0;      // m2/ha: the thin-now line at the sub-stand's dominant height
  // With a grade aim: where the operator leaves the sub-stand, m2/ha from
  // the template's line (Template), below its lower curve (Heavy) or above
  // its upper curve (Light).
  double aimOffset = 0;
};

struct Line {
  Vec2 a, b;               // driven from a to b
  bool turn = false;       // a turn at the object's edge between two strip roads
};

struct Spot {
  Vec2 pos;                // true machine position, m
  double heading = 0;      // degrees, direction of travel
  int line = 0;            // index into ObjectModel::lines
};

struct Terrain {
  double base = 150, slopeN = 0, slopeE = 0;  // m, m/m
  double amp1 = 0, amp2 = 0, phase1 = 0, phase2 = 0;
};

struct ObjectModel {
  int key = 1;             // ObjectKey
  std::string name, userId, contract;
  Vec2 centre;
  double orientation = 0;  // bearing of the object's long axis
  Terrain terrain;
  Polygon boundary;
  double areaHa = 0;
  double roadBearing = 0;
  std::vector<SubStand> stands;
  std::vector<Tree> trees;
  std::vector<Line> lines;
  std::vector<Spot> spots;
  bool unfinished = false; // the harvest stopped at the requested number of stems
};

enum class Fault : std::uint8_t { None, MissingPosition, Duplicate, Felled, DbhError, ZeroBoomAngle };

struct Stem {
  int object = 0;
  int tree = 0;
  int spot = 0;
  std::int64_t key = 0;      // StemKey
  std::int64_t number = 0;   // StemNumber within the object
  int operatorKey = 1;
  std::int64_t fellStart = 0, fellEnd = 0, tiltUp = 0;  // ms since the start day's midnight
  std::int64_t harvest = 0;  // HarvestDate, ms
  std::int64_t cutStart = 0; // feeding of the first log begins, ms
  std::int64_t done = 0;     // the crane is free again, ms
  Vec2 gps;                  // recorded machine position (true + GPS error), m
  double gpsAltitude = 0;
  int boomAngle = 0;         // recorded, degrees relative to the heading
  int boomExtension = 0;     // cm
  int lastCutAngle = 0, lastCutExtension = 0;
  int bearing = 0;           // recorded machine bearing
  double gpsPrecision = 1.0;
  int satellites = 10;
  int dbh = 0;               // as written, mm
  int refDiameter = 0;       // mm
  bool multiTree = false;
  std::int64_t bunchKey = 0;
  bool processed = true;
  bool hasPosition = true;
  bool zeroPosition = false; // missing position written as latitude/longitude 0
  Fault fault = Fault::None;
  std::uint8_t bio = 0;      // 0 none, 1 stumps, 2 logging residues, 3 both
  int stemCode = -1;         // index into stemCodeTexts()
  int file = -1;             // index into SimResult::files
  int duplicateFile = -1;    // the following file that repeats it
};

struct FileSpec {
  std::string name;
  std::vector<int> stems;    // indices into SimResult::stems, in writing order
  std::int64_t created = 0;  // ms
  bool washed = false;
  int duplicates = 0;        // stems repeated from the file before
};

struct SimResult {
  SimOptions options;
  MachineProfile profile;    // after the options' overrides
  std::vector<ObjectModel> objects;
  std::vector<Stem> stems;   // in harvest order
  std::vector<FileSpec> files;
  std::vector<int> missingRuns;  // lengths of the runs of stems without position
  std::string machineKey;
  std::vector<std::string> operators;  // first names, OperatorKey = index + 1
};

const std::vector<std::string>& stemCodeTexts();
const char* bioText(int bio);

}  // namespace standsim
