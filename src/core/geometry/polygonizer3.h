#pragma once
// The grid polygonizer: turns a set of equal axis-parallel squares (the grid
// squares of a calculation area) into polygons. Squares sharing a side are
// linked, the outline of each connected group is traced as a closed ring of
// square corners, outer rings are told from holes, and every hole is put into
// the outer ring around it. One polygon per outer ring, with its holes.
//
// Coordinates are metres in the object's projected reference system with
// x = easting and y = northing. Positions are compared only through integer
// keys in hundredths of a metre (x100, y100).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvik {

struct TCoord {
  double x = 0;  // easting
  double y = 0;  // northing
};
using TCoordArray = std::vector<TCoord>;

class TSquare;

// A corner or the centre of a square. Corners shared by touching squares are
// separate vertices with equal coordinates.
class TVertex {
 public:
  double x = 0;
  double y = 0;
  bool inring = false;        // already put into a ring
  TSquare* square = nullptr;  // the square owning this vertex

  std::int64_t x100() const;  // round(100 x), halves to even
  std::int64_t y100() const;
  TCoord coord() const { return {x, y}; }
};

// One square. Sides and corners are numbered 1..4 (element 0 of the arrays is
// unused): side 1 north, 2 east, 3 south, 4 west; corner 1 north-east,
// 2 south-east, 3 south-west, 4 north-west. Side i runs clockwise from
// corner i-1 to corner i (side 1 from corner 4 to corner 1).
// A square is neither copied nor moved: its vertices point back at it.
class TSquare {
 public:
  // Centred at (x, y); sideLength in whole metres, > 0.
  TSquare(double x, double y, double areaProportion, int sideLength);
  // Positioned by its south-west corner.
  TSquare(TCoord lowerLeft, double areaProportion, int sideLength);
  TSquare(const TSquare&) = delete;
  TSquare& operator=(const TSquare&) = delete;

  TVertex center;
  double areaProportion = 0;  // area share of the grid square, carried for the caller
  int sideLength = 0;
  std::array<TSquare*, 5> neighbours{};  // [1..4] by side; null when none
  std::array<TVertex, 5> corners{};      // [1..4]

  // Corners 1, 2, 3, 4, 1: a closed ring.
  TCoordArray getCornersAsCoordArray() const;
  bool hasNeighbour() const;
  int sideLength100() const { return sideLength * 100; }

  static int next(int side) { return side == 4 ? 1 : side + 1; }
  static int prev(int side) { return side == 1 ? 4 : side - 1; }
  static int opposite(int side) { return side > 2 ? side - 2 : side + 2; }
};

// A closed ring of square corners in ring order; the last vertex repeats the
// first point. Outer rings run clockwise.
class TRing {
 public:
  std::vector<TVertex*> vertices;
  bool isExterior = false;
  TRing* exterior = nullptr;  // for a hole: the outer ring around it

  void add(TVertex* vertex);  // appends and marks the vertex as in a ring
  std::size_t count() const { return vertices.size(); }
  // The coordinates without consecutive repeats (equal x100 and y100); the
  // last vertex is always kept, collinear vertices are kept.
  TCoordArray getCoordArray() const;
};

class TPolygon {
 public:
  TRing* exterior = nullptr;
  std::vector<TRing*> interiors;  // the holes

  TRing* getExterior() const { return exterior; }
  const std::vector<TRing*>& getInteriors() const { return interiors; }
};

// The squares to polygonize, in the caller's order; owns the squares, and the
// rings and polygons that build() makes of them.
class TSquareList {
 public:
  std::vector<std::unique_ptr<TSquare>> squares;
  std::vector<std::unique_ptr<TRing>> rings;
  std::vector<std::unique_ptr<TPolygon>> polygons;

  TSquare& add(std::unique_ptr<TSquare> square);
  TSquare& add(double x, double y, double areaProportion, int sideLength);
  TSquare& add(TCoord lowerLeft, double areaProportion, int sideLength);
  std::size_t count() const { return squares.size(); }

  // traceRings then buildPolygons. Building again starts afresh.
  void build();
  const std::vector<std::unique_ptr<TPolygon>>& getPolygons() const { return polygons; }

  void traceRings();
  void buildPolygons();

 private:
  void linkNeighbours();
  // The last not-yet-used corner on a free side in scan order (squares in
  // list order, sides 1..4), or null.
  TVertex* findStartVertex(std::size_t& cursor) const;
  std::unique_ptr<TRing> traceRing(TSquare* start, int a) const;
};

// True when p lies inside ring e: the number of e's horizontal edges (ends
// differing in x100) with min(x) < p.x <= max(x) lying north of p is odd.
bool ringContains(const TRing& e, TCoord p);

}  // namespace quorvik
