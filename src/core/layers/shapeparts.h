#pragma once
// The parts of a shape read by shapelib: each part's range of vertices,
// clamped to the shape's vertices (a broken file may give part starts beyond
// them). A shape without parts is one part holding all its vertices.
#include <shapefil.h>

#include <algorithm>
#include <utility>

namespace quorvik {

inline int shapePartCount(const SHPObject& s) { return std::max(s.nParts, 1); }

// Vertices [first, second) of part p.
inline std::pair<int, int> shapePartRange(const SHPObject& s, int p) {
  const int from = s.nParts > 0 ? std::clamp(s.panPartStart[p], 0, s.nVertices) : 0;
  const int to =
      s.nParts > 0 && p + 1 < s.nParts ? std::clamp(s.panPartStart[p + 1], from, s.nVertices) : s.nVertices;
  return {from, to};
}

}  // namespace quorvik
