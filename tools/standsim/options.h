#pragma once
// Every choice of a simulation run, with the defaults of a typical first
// thinning in central Sweden, and the command line that sets them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standsim {

inline constexpr int kSpecies = 5;  // pine, spruce, birch, contorta, other broadleaf

struct StandSpec {
  double dominantHeight = 18;  // m, mean height of the 100 thickest trees per hectare
  double stemsPerHa = 1600;    // before thinning
  double siteIndex = 26;       // H100, m
  std::array<double, kSpecies> mix{0.3, 0.5, 0.15, 0.0, 0.05};  // shares by species
};

// The three sub-stands used when none are given: young pine on a poorer
// site, a spruce-dominated middle-aged stand, and an older mixed stand.
std::vector<StandSpec> defaultStands();

enum class SplitMode { Count, Day };
// How hard each sub-stand is thinned: a fixed share of its basal area, or
// towards the thinning template's line after thinning (with the spread of
// real operators' work), clearly below the template's band (too hard), or
// clearly above it (too light).
enum class GradeAim { Share, Template, Heavy, Light };
enum class CraneData { Profile, Boom, Extension };

struct SimOptions {
  std::uint64_t seed = 1;

  // The objects and their stands.
  int objects = 1;
  double areaHa = 4.0;         // per object; derived from stems when only stems is given
  bool areaGiven = false;
  std::int64_t stems = 0;      // harvested stems over all objects; 0: harvest the whole objects
  std::vector<StandSpec> stands = defaultStands();  // 1..3 per object
  double northing = 6400000;   // SWEREF 99 TM, centre of the first object
  double easting = 500000;

  // The harvester.
  double roadSpacing = 20;     // m between strip road centre lines
  // m: the band of trees felled for the machine to pass. The strip road
  // measured between the standing stems beside it is wider.
  double roadWidth = 3;
  double roadBearing = -1;     // degrees; negative: across the object's long axis
  double spotMin = 8;          // m between working spots
  double spotMax = 15;
  double craneReach = 10;      // m
  double grade = 0.30;         // share of basal area removed, strip roads included
  GradeAim gradeAim = GradeAim::Share;  // Share: `grade`; otherwise the remaining basal area the template sets
  double quotient = 0.8;       // between the roads: quadratic mean diameter taken / within reach before
  // The receiver's error of the recorded machine positions, m per axis (in
  // height twice as much). gpsSigma: correlated from one processed stem or
  // bunch to the next (each keeps 0.9 of the last error), shared by the
  // stems of a bunch. gpsWander: drifts in time with the correlation time
  // gpsWanderTime (s). gpsJitter: new for every stem. The parts add up.
  double gpsSigma = 1.5;
  double gpsWander = 0;
  double gpsWanderTime = 120;
  double gpsJitter = 0;
  double bearingSigma = 3.0;   // degrees, recorded machine bearing
  double multiTreeShare = 0.3; // share of small stems handled in multi-tree bunches
  int multiTreeMaxDbh = 100;   // mm, largest DBH handled in a bunch
  double fuelShare = 0.05;     // share of stems fuel-adapted (BioEnergyAdaption)
  double stemCodeShare = 0.01; // share of stems carrying a stem code

  // Faults, each counted in the truth.
  int missingPositions = 0;    // stems without position, in runs of 1, 2 and longer
  int duplicates = 0;          // stems written again in the following file
  int felled = 0;              // felled stems never processed
  int dbhErrors = 0;           // DBH registered too large (ReferenceDiameter smaller)
  double zeroBoomShare = 0;    // share of stems with boom angle 0
  bool washed = false;         // add a file whose CreationDate is "vasket"

  // After the thinning: a calliper inventory of the trees left standing.
  bool inventory = false;

  // The machine and its files.
  std::string machine = "komatsu";
  std::string hprVersion;      // empty: the profile's version
  CraneData craneData = CraneData::Profile;
  std::optional<bool> craneTip;  // crane-tip StemCoordinates; unset: the profile's choice
  std::string foresterVersion = "1.5.4";
  int files = 1;               // files per object, or in all when aggregated
  SplitMode split = SplitMode::Count;
  bool aggregate = false;      // all objects in one stream of files
  std::string format = "hpr";  // hpr, pri, or mixed (objects of even key as pri)
  std::string startDate = "2024-02-12";
  std::string contract;        // empty: derived from the seed
};

// Parsing the command line. On success `options` holds the run; `help` asks
// for the usage text; otherwise `error` says what is wrong.
struct CommandLine {
  SimOptions options;
  std::string outDir;
  bool overwrite = false;
  bool quiet = false;
  bool help = false;
  std::string error;
};

CommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usageText();
// The first inconsistency of the options, or "" when they can be simulated.
std::string validate(const SimOptions& o);

}  // namespace standsim
