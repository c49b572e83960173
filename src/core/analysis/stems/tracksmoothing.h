#pragma once
// A steadier machine track: the recorded machine positions smoothed along the
// drive without cutting its turns.
//
// Under canopy a receiver's position jumps by metres from one stem to the
// next although the machine stands still or moves on at a walk. Two steps:
// each position is replaced by the median of the positions recorded around
// it (the same number before and after it), which takes out the jumps of
// single positions but keeps where the machine really stood and moved on
// (a run of positions that only goes forward is left as it is); then the
// working spots of these positions are pooled to their median, and a spot
// that lies off the line through its neighbours on the strip road is moved
// onto that line, its stems keeping their places within the spot. Where the
// drive turns (at the stand edge, into the next strip road) the spots on
// one side still lie on a line through the spot, and that line is used: the
// turn stays where it is. What neither step can remove is an error that
// drifts slowly over many stems and spots: it moves a spot and its
// neighbours alike, as if the road lay there.
#include <cstddef>
#include <vector>

#include "harvest/typedefs.h"

namespace quorvik {

struct TTrackPoint {
  double n = 0;  // northing, m
  double e = 0;  // easting, m
  bool operator==(const TTrackPoint&) const = default;
};

// The straight stretch of road a spot lies on: a point on it and its unit
// direction. Not valid: the spot has no such stretch.
struct TTrackLine {
  TTrackPoint through;
  double dirN = 1, dirE = 0;
  bool valid = false;
  // The nearest point of the line; p itself when there is no line.
  TTrackPoint project(const TTrackPoint& p) const;
};

// A drive is broken where two successive spots lie further apart than this
// (the machine moved without felling, or another day's work starts
// elsewhere): the smoothing never draws a spot towards another drive.
inline constexpr double trackBreakDistance = 40.0;
// The neighbours that make up a spot's stretch of road lie within this of
// the spot, m (about three spots on each side).
inline constexpr double trackWindow = 35.0;
// The median of a position takes this many positions before and after it
// (as far as its drive reaches on both sides).
inline constexpr std::size_t trackMedianHalfWidth = 5;

// The robust centre of one spot's positions: the median northing and the
// median easting (the mean of the middle two for an even count).
TTrackPoint spotCentre(std::vector<TTrackPoint> positions);

// The spots' centres, in the order driven, smoothed along the drive: each
// centre goes onto the straight line fitted through the centres of its
// stretch of road. The stretch is the spots within trackWindow on both
// sides, or, where the drive turns and the spots on one side alone lie
// clearly closer to a line, those. A stretch of fewer than three spots, or
// one that turns back on itself, gives no line; a spot without any line
// keeps its centre.
std::vector<TTrackPoint> smoothTrack(const std::vector<TTrackPoint>& centres);
// The line each spot of smoothTrack goes onto.
std::vector<TTrackLine> trackLines(const std::vector<TTrackPoint>& centres);

// The working spots of the stems with a machine position, in stem order: a
// new spot starts when a position lies more than workingSpotRadius from
// any position of the current one (the machine-direction stage's rule).
std::vector<std::vector<int>> workingSpots(const std::vector<TypeDefs::TStem>& stems);

// Each position replaced by the median of the positions around it in its
// drive: trackMedianHalfWidth before and after it, fewer near the drive's
// ends, so that its first and last position stay. A drive ends where the
// machine moved more than trackBreakDistance and stayed there (a single
// position that far off is a jump of the receiver).
std::vector<TTrackPoint> runningMedian(const std::vector<TTrackPoint>& positions);

// Positions that lie on average (root mean square) less than this from their
// running median are left as recorded, m: a receiver that steady gives a
// track the strip roads follow well, and smoothing it would only shrink the
// harvested area, whose squares are set for positions as recorded.
inline constexpr double trackMinScatter = 2.0;

struct TTrackSmoothing {
  double scatter = 0;     // m, root mean square from the running median
  bool smoothed = false;  // false: the scatter was below trackMinScatter
  int workingSpots = 0;   // the spots moved onto their lines; 0 when not smoothed
};

// The stems' machine positions (whole metres), in the order felled, made
// steadier when they scatter at least trackMinScatter: the running median,
// then each working spot moved onto its line of road (trackLines). Stems
// without a position keep none.
TTrackSmoothing smoothMachinePositions(std::vector<TypeDefs::TStem>& stems);

}  // namespace quorvik
