#pragma once
// Plane geometry in grid metres. A point is (n, e): northing and easting, the
// Swedish axis order. Bearings are degrees clockwise from grid north.
#include <vector>

namespace standsim {

struct Vec2 {
  double n = 0;  // northing, m
  double e = 0;  // easting, m
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.n + b.n, a.e + b.e}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.n - b.n, a.e - b.e}; }
inline Vec2 operator*(double k, Vec2 a) { return {k * a.n, k * a.e}; }
inline double dot(Vec2 a, Vec2 b) { return a.n * b.n + a.e * b.e; }
double length(Vec2 a);
double distance(Vec2 a, Vec2 b);

// Unit vector pointing along a bearing.
Vec2 unitAt(double bearingDeg);
// Bearing of a direction, in [0, 360).
double bearingOf(Vec2 d);
// Angle reduced to [0, 360).
double wrap360(double deg);

using Polygon = std::vector<Vec2>;  // vertices in order, closing edge implied

double area(const Polygon& p);  // unsigned, m2
bool contains(const Polygon& p, Vec2 q);
// The part of p on the side of the line where dot(q, normal) <= offset.
Polygon clipHalfPlane(const Polygon& p, Vec2 normal, double offset);
// Distance from q to the segment a-b, and the position of q's projection
// along it measured from a (may lie outside 0..|ab|).
double segmentDistance(Vec2 a, Vec2 b, Vec2 q, double* along = nullptr);

}  // namespace standsim
