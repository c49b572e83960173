#include "geometry/polygonizer3.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "common/numtext.h"

namespace quorvik {

std::int64_t TVertex::x100() const { return roundHalfEven(100.0 * x); }
std::int64_t TVertex::y100() const { return roundHalfEven(100.0 * y); }

namespace {
bool samePoint(const TVertex& a, const TVertex& b) { return a.x100() == b.x100() && a.y100() == b.y100(); }
}  // namespace

// ---- TSquare ----

TSquare::TSquare(double x, double y, double areaProportion_, int sideLength_)
    : areaProportion(areaProportion_), sideLength(sideLength_) {
  if (sideLength <= 0) throw std::invalid_argument("polygonizer: square side must be positive");
  const double h = sideLength / 2.0;
  center = TVertex{x, y, false, this};
  corners[1] = TVertex{x + h, y + h, false, this};  // north-east
  corners[2] = TVertex{x + h, y - h, false, this};  // south-east
  corners[3] = TVertex{x - h, y - h, false, this};  // south-west
  corners[4] = TVertex{x - h, y + h, false, this};  // north-west
}

TSquare::TSquare(TCoord lowerLeft, double areaProportion_, int sideLength_)
    : TSquare(lowerLeft.x + sideLength_ / 2.0, lowerLeft.y + sideLength_ / 2.0, areaProportion_, sideLength_) {}

TCoordArray TSquare::getCornersAsCoordArray() const {
  return {corners[1].coord(), corners[2].coord(), corners[3].coord(), corners[4].coord(), corners[1].coord()};
}

bool TSquare::hasNeighbour() const { return neighbours[1] || neighbours[2] || neighbours[3] || neighbours[4]; }

// ---- TRing ----

void TRing::add(TVertex* vertex) {
  vertices.push_back(vertex);
  vertex->inring = true;
}

TCoordArray TRing::getCoordArray() const {
  TCoordArray out;
  out.reserve(vertices.size());
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    const bool last = k + 1 == vertices.size();
    if (last || !samePoint(*vertices[k], *vertices[k + 1])) out.push_back(vertices[k]->coord());
  }
  return out;
}

bool ringContains(const TRing& e, TCoord p) {
  int crossings = 0;
  for (std::size_t k = 0; k + 1 < e.vertices.size(); ++k) {
    const TVertex& a = *e.vertices[k];
    const TVertex& b = *e.vertices[k + 1];
    if (a.x100() == b.x100()) continue;  // vertical or repeated point
    if (std::min(a.x, b.x) < p.x && p.x <= std::max(a.x, b.x) && a.y > p.y) ++crossings;
  }
  return crossings % 2 == 1;
}

// ---- TSquareList ----

TSquare& TSquareList::add(std::unique_ptr<TSquare> square) {
  squares.push_back(std::move(square));
  return *squares.back();
}

TSquare& TSquareList::add(double x, double y, double areaProportion, int sideLength) {
  return add(std::make_unique<TSquare>(x, y, areaProportion, sideLength));
}

TSquare& TSquareList::add(TCoord lowerLeft, double areaProportion, int sideLength) {
  return add(std::make_unique<TSquare>(lowerLeft, areaProportion, sideLength));
}

void TSquareList::build() {
  traceRings();
  buildPolygons();
}

namespace {
struct KeyHash {
  std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& k) const {
    return std::hash<std::int64_t>()(k.first * 1000003 ^ k.second);
  }
};
}  // namespace

// Neighbours by centre keys: T is S's neighbour on a side when its centre lies
// exactly one side length (in hundredths) from S's across that side. With
// several squares on one centre the last in list order is the neighbour.
// Squares touching only at a corner are not neighbours.
void TSquareList::linkNeighbours() {
  std::unordered_map<std::pair<std::int64_t, std::int64_t>, TSquare*, KeyHash> byCentre;
  byCentre.reserve(squares.size() * 2);
  for (auto& s : squares) byCentre[{s->center.x100(), s->center.y100()}] = s.get();
  auto at = [&](std::int64_t x, std::int64_t y) -> TSquare* {
    auto it = byCentre.find({x, y});
    return it == byCentre.end() ? nullptr : it->second;
  };
  for (auto& s : squares) {
    const std::int64_t x = s->center.x100(), y = s->center.y100(), d = s->sideLength100();
    s->neighbours[1] = at(x, y + d);
    s->neighbours[2] = at(x + d, y);
    s->neighbours[3] = at(x, y - d);
    s->neighbours[4] = at(x - d, y);
  }
}

// Candidates only ever disappear (corners get used, links stay), so the last
// candidate of the scan never lies after the previous one: the cursor walks
// backwards through the scan positions once over the whole tracing.
TVertex* TSquareList::findStartVertex(std::size_t& cursor) const {
  while (cursor > 0) {
    const std::size_t pos = cursor - 1;
    TSquare& s = *squares[pos / 4];
    const int side = static_cast<int>(pos % 4) + 1;
    if (!s.neighbours[side] && !s.corners[side].inring) return &s.corners[side];
    --cursor;
  }
  return nullptr;
}

void TSquareList::traceRings() {
  rings.clear();
  polygons.clear();
  for (auto& s : squares) {
    s->center.inring = false;
    for (int i = 1; i <= 4; ++i) s->corners[i].inring = false;
  }
  linkNeighbours();

  std::size_t cursor = squares.size() * 4;
  while (TVertex* v = findStartVertex(cursor)) {
    TSquare* s = v->square;
    int a = 1;
    while (&s->corners[a] != v) ++a;
    rings.push_back(traceRing(s, a));
  }

  // Each hole goes into the innermost outer ring around it. The point tested
  // is the middle of the hole's first edge: it lies on no other ring, whereas
  // a hole's corner may be shared with the outer ring where squares touch
  // only at a corner.
  for (auto& h : rings) {
    if (h->isExterior) continue;
    const auto& vs = h->vertices;
    std::size_t k = 0;
    while (k + 1 < vs.size() && samePoint(*vs[k], *vs[k + 1])) ++k;
    if (k + 1 >= vs.size()) continue;
    const TCoord p{(vs[k]->x + vs[k + 1]->x) / 2, (vs[k]->y + vs[k + 1]->y) / 2};
    double bestArea = std::numeric_limits<double>::infinity();
    for (auto& e : rings) {
      if (!e->isExterior || !ringContains(*e, p)) continue;
      double twice = 0;  // shoelace; rings around a hole nest, so the smallest is innermost
      for (std::size_t j = 0; j + 1 < e->vertices.size(); ++j)
        twice += e->vertices[j]->x * e->vertices[j + 1]->y - e->vertices[j + 1]->x * e->vertices[j]->y;
      const double area = std::abs(twice) / 2;
      if (area <= bestArea) {
        bestArea = area;
        h->exterior = e.get();
      }
    }
  }
}

// Walks the outline clockwise around the squares (the squares on the right
// hand), appending the corners passed. The turn count adds convex corners and
// subtracts concave ones: an outer ring turns right in all (count 4), a hole
// left (count -4).
std::unique_ptr<TRing> TSquareList::traceRing(TSquare* s, int a) const {
  auto ring = std::make_unique<TRing>();
  if (!s->hasNeighbour()) {
    for (int i : {1, 2, 3, 4, 1}) ring->add(&s->corners[i]);
    ring->isExterior = true;
    return ring;
  }
  while (!s->neighbours[a]) a = TSquare::prev(a);
  TSquare* const startSquare = s;
  const int startA = a;
  int n = 0;
  // Every step walks at least one free side, and there are at most 4 per square.
  const std::size_t maxSteps = squares.size() * 4 + 1;
  for (std::size_t step = 0;; ++step) {
    ring->add(&s->corners[a]);
    // Closed when the walk is back at its first corner. (The start square can
    // be passed earlier on another of its sides, as in a one-square-wide
    // corridor; that is not the end.)
    if (step > 0 && s == startSquare && a == startA) break;
    if (step > maxSteps) throw std::logic_error("polygonizer: outline does not close (squares on one centre?)");
    int d = TSquare::next(a);
    while (!s->neighbours[d]) {
      ring->add(&s->corners[d]);
      if (!s->neighbours[TSquare::prev(d)]) ++n;  // convex corner
      d = TSquare::next(d);
    }
    TSquare* nb = s->neighbours[d];
    if (TSquare* diag = nb->neighbours[TSquare::prev(d)]) {
      s = diag;  // concave corner: the square diagonal to s
      a = TSquare::next(d);
      --n;
    } else {
      s = nb;
      a = TSquare::opposite(d);
    }
  }
  ring->isExterior = n >= 1;
  return ring;
}

void TSquareList::buildPolygons() {
  polygons.clear();
  std::unordered_map<const TRing*, TPolygon*> byExterior;
  for (auto& e : rings) {
    if (!e->isExterior) continue;
    auto p = std::make_unique<TPolygon>();
    p->exterior = e.get();
    byExterior[e.get()] = p.get();
    polygons.push_back(std::move(p));
  }
  for (auto& h : rings)  // holes in ring order
    if (h->exterior)
      if (auto it = byExterior.find(h->exterior); it != byExterior.end()) it->second->interiors.push_back(h.get());
}

}  // namespace quorvik
