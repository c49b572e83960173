/*
 * Works out how the harvester covers an object. It lays parallel strip roads joined into one
 * driving path, finds the trees standing on them, places the stops along them, and picks the spot
 * from which each other tree is felled. The calls build on each other in that order: findRoadTrees
 * needs the lines, placeWorkingSpots needs each tree's road, and findReachableTrees needs the
 * spots. findReachableTrees leaves road trees' spots as placeWorkingSpots set them. Both lookups
 * use a coarse grid, so each tree checks only nearby lines or spots.
 */
#include "roads.h"

#include <algorithm>
#include <cmath>

namespace standsim {

namespace {
constexpr double kEndMargin = 3.0;  // m between a road's end and the object's edge
}

double lineLength(const Line& l) { return distance(l.a, l.b); }

void layStripRoads(ObjectModel& obj, const SimOptions& o, Rng& rng) {
  // Without a given bearing, the roads run at 90 degrees to obj.orientation, turned at random by
  // up to 10 degrees either way.
  obj.roadBearing = o.roadBearing >= 0 ? wrap360(o.roadBearing)
                                       : wrap360(obj.orientation + 90 + rng.uniform(-10, 10));
  const Vec2 dir = unitAt(obj.roadBearing), across = unitAt(obj.roadBearing + 90);
  // w0..w1 is the boundary's extent across the roads, measured from the centre.
  double w0 = 1e300, w1 = -1e300;
  for (auto v : obj.boundary) {
    double w = dot(v - obj.centre, across);
    w0 = std::min(w0, w), w1 = std::max(w1, w);
  }
  struct Road {
    Vec2 a, b;
  };
  std::vector<Road> roads;
  // The first road lies half a spacing in from the edge, and roads are laid only while more than a
  // quarter spacing remains to the far edge. For example, an extent of 0..100 m with spacing 20
  // gives roads at 10, 30, 50, 70 and 90.
  for (double w = w0 + o.roadSpacing / 2; w < w1 - o.roadSpacing / 4; w += o.roadSpacing) {
    double v0 = 1e300, v1 = -1e300;
    const auto& p = obj.boundary;
    for (std::size_t i = 0; i < p.size(); ++i) {
      Vec2 a = p[i] - obj.centre, b = p[(i + 1) % p.size()] - obj.centre;
      double wa = dot(a, across), wb = dot(b, across);
      // This half-open test counts a vertex lying on the line for one edge only.
      if ((wa <= w) == (wb <= w)) continue;  // the edge does not cross the line
      double t = (w - wa) / (wb - wa);
      // t is where the edge meets the line, and v is that crossing's position along the road. The
      // outermost crossings give the road's ends, even when the line crosses the boundary more
      // than twice.
      double v = dot(a + t * (b - a), dir);
      v0 = std::min(v0, v), v1 = std::max(v1, v);
    }
    // A road with less than 11 m between the edges (two 3 m margins plus 5 m) is not laid.
    if (v1 - v0 < 2 * kEndMargin + 5) continue;
    roads.push_back({obj.centre + w * across + (v0 + kEndMargin) * dir,
                     obj.centre + w * across + (v1 - kEndMargin) * dir});
  }
  obj.lines.clear();
  for (std::size_t i = 0; i < roads.size(); ++i) {
    Line l;
    // Every other road is driven in reverse. Each is joined to the one before by a connecting
    // line, built with true as its third field, from that road's end to this road's start.
    // Connecting lines are part of obj.lines, so they also get road trees and spots.
    l.a = i % 2 ? roads[i].b : roads[i].a;
    l.b = i % 2 ? roads[i].a : roads[i].b;
    if (!obj.lines.empty()) obj.lines.push_back({obj.lines.back().b, l.a, true});
    obj.lines.push_back(l);
  }
}

void findRoadTrees(ObjectModel& obj, const SimOptions& o) {
  const double half = o.roadWidth / 2;
  for (auto& t : obj.trees) t.road = -1;
  if (obj.lines.empty()) return;
  // lines by grid cell, in driving order within each cell
  constexpr double kCell = 50;
  // The box is padded by half the road width, so every tree within that distance of a line falls
  // inside the grid.
  double n0 = 1e300, e0 = 1e300, n1 = -1e300, e1 = -1e300;
  for (const auto& l : obj.lines)
    for (Vec2 p : {l.a, l.b}) {
      n0 = std::min(n0, p.n - half), e0 = std::min(e0, p.e - half);
      n1 = std::max(n1, p.n + half), e1 = std::max(e1, p.e + half);
    }
  const int rows = static_cast<int>((n1 - n0) / kCell) + 1, cols = static_cast<int>((e1 - e0) / kCell) + 1;
  std::vector<std::vector<int>> cells(static_cast<std::size_t>(rows) * cols);
  for (std::size_t i = 0; i < obj.lines.size(); ++i) {
    const Line& l = obj.lines[i];
    // the cells along the line, widened by half the road width
    const double len = lineLength(l);
    // Samples lie at most 50/16 = 3.125 m apart. Widening each by half the width plus one sample
    // step guarantees that every point within half the width of the line lies in a listed cell.
    const int steps = static_cast<int>(len / (kCell / 16)) + 1;
    const double reach = half + len / steps;  // every point of the road is this close to a sample
    std::vector<int> mine;
    for (int k = 0; k <= steps; ++k) {
      Vec2 p = l.a + (static_cast<double>(k) / steps) * (l.b - l.a);
      int r0 = static_cast<int>(std::floor((p.n - reach - n0) / kCell)), r1 = static_cast<int>((p.n + reach - n0) / kCell);
      int c0 = static_cast<int>(std::floor((p.e - reach - e0) / kCell)), c1 = static_cast<int>((p.e + reach - e0) / kCell);
      for (int r = std::max(r0, 0); r <= std::min(r1, rows - 1); ++r)
        for (int c = std::max(c0, 0); c <= std::min(c1, cols - 1); ++c) mine.push_back(r * cols + c);
    }
    // A cell touched by several samples is listed only once for this line.
    std::sort(mine.begin(), mine.end());
    mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
    for (int c : mine) cells[static_cast<std::size_t>(c)].push_back(static_cast<int>(i));
  }
  for (auto& t : obj.trees) {
    int r = static_cast<int>(std::floor((t.pos.n - n0) / kCell)), c = static_cast<int>(std::floor((t.pos.e - e0) / kCell));
    // A tree outside the padded box is farther than half the width from every line, so it keeps
    // road -1.
    if (r < 0 || r >= rows || c < 0 || c >= cols) continue;
    for (int li : cells[static_cast<std::size_t>(r) * cols + c]) {
      const Line& l = obj.lines[li];
      if (segmentDistance(l.a, l.b, t.pos) <= half) {
        t.road = li;
        break;
      }
    }
  }
}

void placeWorkingSpots(ObjectModel& obj, const SimOptions& o, Rng& rng) {
  obj.spots.clear();
  const double half = o.roadWidth / 2;
  // reachAhead is how far along the road the crane reaches a tree at the road's edge, less 0.3 m.
  // For example, reach 10 m and width 3 m give sqrt(100 - 2.25) - 0.3 ≈ 9.59 m; it is never below
  // 1 m.
  const double reachAhead = std::max(1.0, std::sqrt(std::max(o.craneReach * o.craneReach - half * half, 1.0)) - 0.3);
  std::vector<std::vector<std::pair<double, int>>> roadTrees(obj.lines.size());
  for (std::size_t i = 0; i < obj.trees.size(); ++i) {
    const Tree& t = obj.trees[i];
    if (t.road < 0) continue;
    const Line& l = obj.lines[t.road];
    double along = 0;
    // segmentDistance fills `along`, which orders the road trees along the line.
    segmentDistance(l.a, l.b, t.pos, &along);
    roadTrees[t.road].push_back({along, static_cast<int>(i)});
  }
  for (std::size_t li = 0; li < obj.lines.size(); ++li) {
    const Line& l = obj.lines[li];
    const double len = lineLength(l);
    // A zero-length line gets a fixed direction, so the spot at its start still has a heading.
    const Vec2 dir = len > 0 ? (1.0 / len) * (l.b - l.a) : Vec2{1, 0};
    const double heading = bearingOf(dir);
    auto& rt = roadTrees[li];
    std::sort(rt.begin(), rt.end());
    std::vector<double> stops{0.0};
    double s = 0;
    std::size_t j = 0;  // first road tree not yet within reach of a stop
    while (s < len - 0.01) {
      double next = std::min(s + rng.uniform(o.spotMin, o.spotMax), len);
      while (j < rt.size() && rt[j].first <= s + reachAhead) ++j;
      bool crept = false;
      // If that tree lies before the planned stop, the machine creeps: it stops 1 m short of the
      // tree but moves at least 1 m. For example, from a stop at 0 with reachAhead 9.59, a tree at
      // 10.2 and a planned stop at 12 give a next stop at 9.2.
      if (j < rt.size() && rt[j].first < next) {
        next = std::max(s + 1.0, rt[j].first - 1.0);  // stop short of the tree out of reach
        crept = true;
      }
      // A planned stop less than 1 m from the end is moved to the end; the loop ends once a stop
      // lies within 0.01 m of the end.
      if (!crept && len - next < 1.0) next = len;
      s = next;
      stops.push_back(s);
    }
    const int first = static_cast<int>(obj.spots.size());
    // Spots are appended line by line, so spot indices follow the driving order over the whole
    // object.
    for (double st : stops) obj.spots.push_back({l.a + st * dir, heading, static_cast<int>(li)});
    // each road tree is felled from the last stop behind it
    std::size_t k = 0;
    for (const auto& [along, ti] : rt) {
      while (k + 1 < stops.size() && stops[k + 1] <= along) ++k;
      obj.trees[ti].spot = first + static_cast<int>(k);
    }
  }
}

void findReachableTrees(ObjectModel& obj, const SimOptions& o) {
  // Without spots, no tree outside the roads can be reached.
  if (obj.spots.empty()) {
    for (auto& t : obj.trees)
      if (t.road < 0) t.spot = -1;
    return;
  }
  // With cells as wide as the crane's reach, every spot within reach of a tree lies in the tree's
  // cell or one of its eight neighbours.
  const double cell = o.craneReach;
  double n0 = 1e300, e0 = 1e300, n1 = -1e300, e1 = -1e300;
  for (const auto& s : obj.spots) {
    n0 = std::min(n0, s.pos.n), e0 = std::min(e0, s.pos.e);
    n1 = std::max(n1, s.pos.n), e1 = std::max(e1, s.pos.e);
  }
  const int rows = static_cast<int>((n1 - n0) / cell) + 1, cols = static_cast<int>((e1 - e0) / cell) + 1;
  std::vector<std::vector<int>> cells(static_cast<std::size_t>(rows) * cols);
  for (std::size_t i = 0; i < obj.spots.size(); ++i) {
    int r = static_cast<int>((obj.spots[i].pos.n - n0) / cell), c = static_cast<int>((obj.spots[i].pos.e - e0) / cell);
    cells[static_cast<std::size_t>(r) * cols + c].push_back(static_cast<int>(i));
  }
  for (auto& t : obj.trees) {
    if (t.road >= 0) continue;
    t.spot = -1;
    int r = static_cast<int>(std::floor((t.pos.n - n0) / cell)), c = static_cast<int>(std::floor((t.pos.e - e0) / cell));
    for (int i = std::max(0, r - 1); i <= std::min(rows - 1, r + 1); ++i)
      for (int j = std::max(0, c - 1); j <= std::min(cols - 1, c + 1); ++j)
        for (int si : cells[static_cast<std::size_t>(i) * cols + j])
          if ((t.spot < 0 || si < t.spot) && distance(obj.spots[si].pos, t.pos) <= o.craneReach) t.spot = si;
  }
}

}  // namespace standsim
