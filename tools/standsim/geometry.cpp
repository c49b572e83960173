/*
 * Implements the plane helpers on (n, e) grid metres: vector length and distance, bearings,
 * polygon area, point-in-polygon, half-plane clipping and point-to-segment distance. Each function
 * stands alone, and bearings turn clockwise from +n, so bearing 90 points along +e.
 */
#include "geometry.h"

#include <cmath>
#include <numbers>

namespace standsim {

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;
}

double length(Vec2 a) { return std::hypot(a.n, a.e); }
double distance(Vec2 a, Vec2 b) { return length(a - b); }

Vec2 unitAt(double bearingDeg) { return {std::cos(bearingDeg * kDeg), std::sin(bearingDeg * kDeg)}; }

double wrap360(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r < 0) r += 360.0;
  // A tiny negative input such as -1e-15 becomes exactly 360.0 after the addition, so this step
  // keeps the result below 360.
  if (r >= 360.0) r -= 360.0;
  return r;
}

double bearingOf(Vec2 d) { return wrap360(std::atan2(d.e, d.n) / kDeg); }

double area(const Polygon& p) {
  if (p.size() < 3) return 0;
  // relative to the first vertex: grid coordinates are millions of metres
  double s = 0;
  const Vec2 o = p[0];
  for (std::size_t i = 0, n = p.size(); i < n; ++i) {
    const Vec2 a = p[i] - o;
    const Vec2 b = p[(i + 1) % n] - o;
    s += a.e * b.n - b.e * a.n;
  }
  return std::fabs(s) / 2.0;
}

bool contains(const Polygon& p, Vec2 q) {
  bool in = false;
  for (std::size_t i = 0, n = p.size(), j = n - 1; i < n; j = i++) {
    const Vec2& a = p[i];
    const Vec2& b = p[j];
    // Even-odd ray cast toward larger easting; an edge counts only when it straddles q's northing,
    // which skips horizontal edges and so avoids dividing by zero.
    if ((a.n > q.n) != (b.n > q.n)) {
      double e = a.e + (q.n - a.n) / (b.n - a.n) * (b.e - a.e);
      if (q.e < e) in = !in;
    }
  }
  return in;
}

Polygon clipHalfPlane(const Polygon& p, Vec2 normal, double offset) {
  Polygon out;
  std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 a = p[i];
    Vec2 b = p[(i + 1) % n];
    double da = dot(a, normal) - offset;
    double db = dot(b, normal) - offset;
    // Vertices lying on the line are kept; an intersection point is added only when the edge
    // strictly crosses it.
    if (da <= 0) out.push_back(a);
    if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
      double t = da / (da - db);
      out.push_back(a + t * (b - a));
    }
  }
  return out;
}

double segmentDistance(Vec2 a, Vec2 b, Vec2 q, double* along) {
  Vec2 d = b - a;
  double len = length(d);
  if (len <= 0) {
    if (along) *along = 0;
    return distance(a, q);
  }
  Vec2 u = (1.0 / len) * d;
  double s = dot(q - a, u);
  if (along) *along = s;
  double c = s < 0 ? 0 : (s > len ? len : s);
  return distance(a + c * u, q);
}

}  // namespace standsim
