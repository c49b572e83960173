#pragma once
// How far the machine's own positions can be trusted. Under canopy a
// satellite receiver errs by metres, and every figure of the object rests on
// the positions; this stage tells, per file and for the object, how steady
// the receiver was while the machine stood still.
//
// While the machine works one spot (TWorkingSpot) it does not move, so the
// step between consecutive machine positions there should be near 0: their
// median and 90th percentile measure the receiver's jitter. A step longer
// than the crane reach that comes straight back is a jump: the machine cannot
// have driven there and back between two trees. Stems without a position of
// their own, and the receiver's own precision figure where the machine
// records one, complete the picture.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "harvest/stemprep.h"
#include "harvest/typedefs.h"

namespace quorvik {

enum class GnssVerdict { TooFew, Good, Doubtful, Poor };

// Where the verdict changes, measured on simulated thinnings (bench/gnss.sh,
// README "Position quality"). The positions are whole metres, so the steps
// take few values (0, 1, 1.41, 2, 2.24 m ...) and each line lies between the
// values a steadier and a worse receiver give. The steps show the part of
// the error that changes from stem to stem: a receiver whose error mostly
// carries over from one stem to the next looks steadier than one of the same
// total error with more jitter. The lines are drawn so that a 4 m receiver
// always gets a worse verdict than a 1.5 m one of the same kind, and "poor"
// only where no 1.5 or 2 m receiver of either kind comes.
struct TGnssThresholds {
  int minStems = 120;             // fewer stems give no verdict
  double doubtfulP90 = 2.5;       // m: 90th percentile of the step at a spot above this is doubtful
  double poorP90 = 5.0;           // m: above this poor
  double doubtfulMedian = 1.2;    // m: median step at a spot above this is doubtful
  double poorMedian = 3.0;        // m: above this poor
  double doubtfulJumps = 1.0;     // jumps per 100 stems with a position above this are doubtful
  double poorJumps = 3.0;         // above this poor
  double doubtfulMissing = 0.05;  // share of stems without a position above this is doubtful
  double poorMissing = 0.20;      // above this poor
};

struct TGnssQuality {
  int stems = 0;            // stems counted
  int withoutPosition = 0;  // of them without a position of their own (one given across a gap counts as none)
  int spotSteps = 0;        // steps between consecutive machine positions within one working spot
  double medianSpotStep = 0, p90SpotStep = 0;  // m
  int jumps = 0;            // steps out beyond the crane's reach and straight back
  // The mean step between consecutive stems with a position, steps under
  // 20 m only: the older rule of thumb's figure.
  int meanSteps = 0;
  double meanStep = 0;
  // The receiver's own figures, over the stems that record them (0 stems: none recorded).
  int precisionStems = 0;
  double meanPrecision = 0;
  int satelliteStems = 0;
  double meanSatellites = 0;
  GnssVerdict verdict = GnssVerdict::TooFew;

  int positioned() const { return stems - withoutPosition; }
  double withoutPositionShare() const { return stems > 0 ? static_cast<double>(withoutPosition) / stems : 0.0; }
  double jumpsPer100() const { return positioned() > 0 ? 100.0 * jumps / positioned() : 0.0; }
};

// The figures of the stems [begin, end) in the order the machine felled
// them, with their verdict. craneReach in metres.
TGnssQuality gnssQuality(const std::vector<TypeDefs::TStem>& stems, std::size_t begin, std::size_t end,
                         int craneReach = stemprep::fullCraneReach, const TGnssThresholds& limits = {});

// The verdict of figures already computed.
GnssVerdict gnssVerdict(const TGnssQuality& q, const TGnssThresholds& limits = {});

// The verdict as the report writes it: "good", "doubtful", "poor", "too few".
const char* gnssVerdictKey(GnssVerdict v);
// The verdict in the installation's language.
std::string gnssVerdictText(GnssVerdict v);
// One line for the window: the verdict and the figures it rests on
// ("good – step at a working spot median 0.4 m, 90 % 1.0 m; 0 jumps; ...").
std::string gnssSummaryText(const TGnssQuality& q);
// The message for a doubtful or poor verdict, naming the figure behind it;
// empty for good and too few. `where` names the object or file.
std::string gnssWarning(const TGnssQuality& q, const std::string& where, const TGnssThresholds& limits = {});

// One file's stems among the object's: from `begin` to where the next file's
// start (the files' stems follow one another in reading order).
struct TGnssFile {
  std::filesystem::path file;
  std::size_t begin = 0, end = 0;  // end: set by updateGnssQuality
  TGnssQuality quality;
};

// What the workspace keeps: the files' stem ranges as they were read, the
// figures of each file and of the whole object, and whether the object's
// verdict has been said.
struct TGnssState {
  std::vector<TGnssFile> files;
  TGnssQuality object;
  bool warned = false;
};

// The figures of every file and of the object (its stems in reading order);
// each file's end is set from the next file's begin.
void updateGnssQuality(TGnssState& state, const std::vector<TypeDefs::TStem>& stems);

}  // namespace quorvik
