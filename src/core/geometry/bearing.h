#pragma once
// Bearings and offsets on the grid: whole degrees clockwise from grid north
// (0 north, 90 east), with northing and easting differences in metres.
#include <cmath>
#include <numbers>

#include "common/numtext.h"

namespace quorvik {

// The bearing from one point to another, given the northing difference dN
// and the easting difference dE (to minus from), in whole degrees 0..359
// (360 is not produced; a due-east or due-west pair gives 90 or 270). A pair
// without easting difference points north when dN > 0 and south otherwise,
// so two equal points give 180.
inline int Bearing(double dN, double dE) {
  if (dE == 0) return dN > 0 ? 0 : 180;
  // The mathematical angle from east, counter-clockwise, in -180..180.
  const int r = static_cast<int>(roundHalfEven(std::atan2(dN, dE) * 180.0 / std::numbers::pi));
  const int b = 90 - r;
  return b < 0 ? b + 360 : b;
}

// Northing and easting differences of a displacement.
struct TOffset {
  double dN = 0;
  double dE = 0;
};

// The displacement of length L at bearing theta (degrees). A bearing of 360
// or more is reduced by one turn; a negative bearing gives no displacement.
inline TOffset Offset(double L, int theta) {
  if (theta >= 360) theta -= 360;
  if (theta < 0) return {};
  const double rad = theta * std::numbers::pi / 180.0;
  return {L * std::cos(rad), L * std::sin(rad)};
}

}  // namespace quorvik
