// A steadier machine track: robust spot centres smoothed along the drive.
#include "analysis/stems/tracksmoothing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "analysis/stems/machinedirection.h"
#include "common/numtext.h"

namespace quorvik {

namespace {

// A one-sided stretch must fit its line this much better than the stretch
// around the spot before it is taken for a turn: on a straight road the
// three fits differ only by chance.
constexpr double turnFitRatio = 0.6;
// A stretch whose ends lie closer together than this share of the way
// driven between them turns back on itself (a turn into the next strip
// road): no straight line stands for it.
constexpr double straightShare = 0.7;

double distance(const TTrackPoint& a, const TTrackPoint& b) { return std::hypot(a.n - b.n, a.e - b.e); }

double median(std::vector<double>& v) {
  const std::size_t m = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end());
  const double upper = v[m];
  if (v.size() % 2 == 1) return upper;
  const double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m));
  return (lower + upper) / 2;
}

// The straight line through a set of points that lies closest to them all
// (the principal axis), and the root mean square distance from it.
struct TLine : TTrackLine {
  double residual = 0;  // m
};

TLine fitLine(const std::vector<TTrackPoint>& c, std::size_t from, std::size_t to) {
  const double count = static_cast<double>(to - from);
  TLine line;
  line.valid = true;
  for (std::size_t i = from; i < to; ++i) line.through.n += c[i].n / count, line.through.e += c[i].e / count;
  double snn = 0, see = 0, sne = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double dn = c[i].n - line.through.n, de = c[i].e - line.through.e;
    snn += dn * dn, see += de * de, sne += dn * de;
  }
  snn /= count, see /= count, sne /= count;
  const double angle = 0.5 * std::atan2(2 * sne, snn - see);
  line.dirN = std::cos(angle), line.dirE = std::sin(angle);
  // The spread across the axis: the smaller eigenvalue of the covariance.
  const double mean = (snn + see) / 2, half = std::hypot((snn - see) / 2, sne);
  line.residual = std::sqrt(std::max(0.0, mean - half));
  return line;
}

// Whether the stretch [from, to) runs on without turning back.
bool straightEnough(const std::vector<TTrackPoint>& c, std::size_t from, std::size_t to) {
  double driven = 0;
  for (std::size_t i = from + 1; i < to; ++i) driven += distance(c[i - 1], c[i]);
  return driven <= 0 || distance(c[from], c[to - 1]) >= straightShare * driven;
}

}  // namespace

TTrackPoint spotCentre(std::vector<TTrackPoint> positions) {
  if (positions.empty()) return {};
  std::vector<double> n, e;
  n.reserve(positions.size()), e.reserve(positions.size());
  for (const auto& p : positions) n.push_back(p.n), e.push_back(p.e);
  return {median(n), median(e)};
}

TTrackPoint TTrackLine::project(const TTrackPoint& p) const {
  if (!valid) return p;
  const double t = (p.n - through.n) * dirN + (p.e - through.e) * dirE;
  return {through.n + t * dirN, through.e + t * dirE};
}

std::vector<TTrackPoint> smoothTrack(const std::vector<TTrackPoint>& centres) {
  const auto lines = trackLines(centres);
  std::vector<TTrackPoint> out;
  out.reserve(centres.size());
  for (std::size_t i = 0; i < centres.size(); ++i) out.push_back(lines[i].project(centres[i]));
  return out;
}

std::vector<TTrackLine> trackLines(const std::vector<TTrackPoint>& centres) {
  std::vector<TTrackLine> out(centres.size());
  const std::size_t count = centres.size();
  std::size_t driveStart = 0, driveEnd = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i == driveEnd) {
      // A new drive: it runs until two successive spots lie too far apart.
      driveStart = i;
      driveEnd = i + 1;
      while (driveEnd < count && distance(centres[driveEnd - 1], centres[driveEnd]) <= trackBreakDistance)
        ++driveEnd;
    }

    // The stretch of road around the spot, and the stretches before and after it.
    auto reachBack = [&](double within) {
      std::size_t j = i;
      while (j > driveStart && distance(centres[j - 1], centres[i]) <= within) --j;
      return j;
    };
    auto reachAhead = [&](double within) {
      std::size_t j = i + 1;
      while (j < driveEnd && distance(centres[j], centres[i]) <= within) ++j;
      return j;
    };
    const std::size_t aroundFrom = reachBack(trackWindow), aroundTo = reachAhead(trackWindow);
    const std::size_t beforeFrom = reachBack(2 * trackWindow), afterTo = reachAhead(2 * trackWindow);

    const TLine* chosen = nullptr;
    TLine around, before, after;
    if (aroundTo - aroundFrom >= 3 && straightEnough(centres, aroundFrom, aroundTo)) {
      around = fitLine(centres, aroundFrom, aroundTo);
      chosen = &around;
    }
    const TLine* bestSide = nullptr;
    if (i + 1 - beforeFrom >= 3 && straightEnough(centres, beforeFrom, i + 1)) {
      before = fitLine(centres, beforeFrom, i + 1);
      bestSide = &before;
    }
    if (afterTo - i >= 3 && straightEnough(centres, i, afterTo)) {
      after = fitLine(centres, i, afterTo);
      if (!bestSide || after.residual < bestSide->residual) bestSide = &after;
    }
    if (bestSide && (!chosen || bestSide->residual < turnFitRatio * chosen->residual)) chosen = bestSide;
    if (chosen) out[i] = *chosen;
  }
  return out;
}

std::vector<std::vector<int>> workingSpots(const std::vector<TypeDefs::TStem>& stems) {
  std::vector<std::vector<int>> spots;
  // The distinct whole-metre positions of the current spot.
  std::vector<std::pair<int, int>> current;
  constexpr std::int64_t r2 = std::int64_t{workingSpotRadius} * workingSpotRadius;
  for (std::size_t s = 0; s < stems.size(); ++s) {
    const auto& c = stems[s].stemCoord;
    if (c.RT90X <= 0 || c.RT90Y <= 0) continue;
    const bool moved = std::any_of(current.begin(), current.end(), [&c](const std::pair<int, int>& p) {
      const std::int64_t dn = std::int64_t{c.RT90X} - p.first, de = std::int64_t{c.RT90Y} - p.second;
      return dn * dn + de * de > r2;
    });
    if (spots.empty() || moved) {
      spots.emplace_back();
      current.clear();
    }
    spots.back().push_back(static_cast<int>(s));
    if (std::find(current.begin(), current.end(), std::pair{c.RT90X, c.RT90Y}) == current.end())
      current.emplace_back(c.RT90X, c.RT90Y);
  }
  return spots;
}

std::vector<TTrackPoint> runningMedian(const std::vector<TTrackPoint>& positions) {
  const std::size_t count = positions.size();
  // The machine moved on to somewhere else between j - 1 and j when j and the
  // position after it both lie far from j - 1, and j far from the position
  // before j - 1 too; a single position far off (or the one after it, back
  // where the machine stands) is a jump of the receiver, not a move.
  auto far = [&](std::size_t a, std::size_t b) { return distance(positions[a], positions[b]) > trackBreakDistance; };
  auto movedAway = [&](std::size_t j) {
    return far(j - 1, j) && (j + 1 == count || far(j - 1, j + 1)) && (j < 2 || far(j - 2, j));
  };
  std::vector<TTrackPoint> out(count);
  std::size_t driveStart = 0, driveEnd = 0;
  std::vector<double> n, e;
  for (std::size_t i = 0; i < count; ++i) {
    if (i == driveEnd) {
      driveStart = i;
      driveEnd = i + 1;
      while (driveEnd < count && !movedAway(driveEnd)) ++driveEnd;
    }
    // As many positions after the stem as before it: a drive's first and
    // last position stay where they are, and a steady run is not bent.
    const std::size_t half = std::min({trackMedianHalfWidth, i - driveStart, driveEnd - 1 - i});
    n.clear(), e.clear();
    for (std::size_t q = i - half; q <= i + half; ++q) n.push_back(positions[q].n), e.push_back(positions[q].e);
    out[i] = {median(n), median(e)};
  }
  return out;
}

TTrackSmoothing smoothMachinePositions(std::vector<TypeDefs::TStem>& stems) {
  // 1. The positions in the order felled, each replaced by the median of
  //    the positions around it.
  std::vector<std::size_t> positioned;
  std::vector<TTrackPoint> recorded;
  for (std::size_t s = 0; s < stems.size(); ++s) {
    const auto& c = stems[s].stemCoord;
    if (c.RT90X <= 0 || c.RT90Y <= 0) continue;
    positioned.push_back(s);
    recorded.push_back({static_cast<double>(c.RT90X), static_cast<double>(c.RT90Y)});
  }
  const auto steadier = runningMedian(recorded);
  TTrackSmoothing result;
  if (!recorded.empty()) {
    double squares = 0;
    for (std::size_t k = 0; k < recorded.size(); ++k) {
      const double d = distance(recorded[k], steadier[k]);
      squares += d * d;
    }
    result.scatter = std::sqrt(squares / static_cast<double>(recorded.size()));
  }
  if (result.scatter < trackMinScatter) return result;
  result.smoothed = true;
  for (std::size_t k = 0; k < positioned.size(); ++k) {
    auto& c = stems[positioned[k]].stemCoord;
    c.RT90X = static_cast<int>(roundHalfEven(steadier[k].n));
    c.RT90Y = static_cast<int>(roundHalfEven(steadier[k].e));
  }

  // 2. The working spots of these positions, their robust centres, and the
  //    line of road each spot lies on: the spot is moved onto it, its stems
  //    keeping their places within the spot.
  const auto spots = workingSpots(stems);
  std::vector<TTrackPoint> centres;
  centres.reserve(spots.size());
  for (const auto& spot : spots) {
    std::vector<TTrackPoint> positions;
    positions.reserve(spot.size());
    for (int s : spot) {
      const auto& c = stems[static_cast<std::size_t>(s)].stemCoord;
      positions.push_back({static_cast<double>(c.RT90X), static_cast<double>(c.RT90Y)});
    }
    centres.push_back(spotCentre(std::move(positions)));
  }
  const auto lines = trackLines(centres);
  for (std::size_t k = 0; k < spots.size(); ++k) {
    const TTrackPoint onRoad = lines[k].project(centres[k]);
    const double dn = onRoad.n - centres[k].n, de = onRoad.e - centres[k].e;
    for (int s : spots[k]) {
      auto& c = stems[static_cast<std::size_t>(s)].stemCoord;
      c.RT90X = static_cast<int>(roundHalfEven(c.RT90X + dn));
      c.RT90Y = static_cast<int>(roundHalfEven(c.RT90Y + de));
    }
  }
  result.workingSpots = static_cast<int>(spots.size());
  return result;
}

}  // namespace quorvik
