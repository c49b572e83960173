#pragma once
// Shapes read by shapelib as positions of the object: each part's range of
// vertices, and each vertex classified by its coordinates (degrees, or
// metres of the object's system or of the other one).
#include <shapefil.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

namespace quorvik {

// Projected eastings of RT 90 lie above 1 000 000 m, those of SWEREF 99 TM below.
constexpr double rt90EastingFloor = 1000000;

// "SWEREF 99 TM" or "RT 90", as the messages name the systems.
std::string systemText(bool sweref);

// Opens a shape file (and its index) for reading; null when it cannot be
// read. shapelib's own complaints about a damaged file, which it would write
// to the standard error stream, are dropped: the caller reports the failure
// in its own words.
SHPHandle openShapeForReading(const std::string& path);

// Whether the shape index (.shx, or .SHX) beside a shape file holds as many
// bytes as its header claims. shapelib sets aside room for every record the
// header's length claims before it reads one, so a damaged or hostile index
// of a hundred bytes claiming millions of records would cost gigabytes of
// memory only to be refused; openShapeForReading refuses it first. False
// also when there is no index or it is shorter than its header.
bool shapeIndexIsWhole(const std::filesystem::path& shapeFile);

// A shape without parts is one part holding all its vertices.
inline int shapePartCount(const SHPObject& s) { return std::max(s.nParts, 1); }

// Vertices [first, second) of part p, clamped to the shape's vertices (a
// broken file may give part starts beyond them).
inline std::pair<int, int> shapePartRange(const SHPObject& s, int p) {
  const int from = s.nParts > 0 ? std::clamp(s.panPartStart[p], 0, s.nVertices) : 0;
  const int to =
      s.nParts > 0 && p + 1 < s.nParts ? std::clamp(s.panPartStart[p + 1], from, s.nVertices) : s.nVertices;
  return {from, to};
}

enum class TShapeVertex { Position, OtherSystem, NotOnEarth };

// Vertex (x, y) of a shapefile for an object in SWEREF 99 TM (sweref) or
// RT 90: a longitude and latitude in degrees (x below 100) is projected into
// `systemName`; metres of the object's system are taken as they are. The
// position is (easting, northing).
TShapeVertex shapeVertex(double x, double y, bool sweref, const std::string& systemName,
                         std::pair<double, double>& position);

}  // namespace quorvik
