// The grid polygonizer: outlines, holes, orientation and point-in-ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "geometry/polygonizer3.h"

namespace quorvik {
namespace {

constexpr int kSide = 10;

// Squares drawn as text, first line north, '#' a square. Square (i, j) has its
// south-west corner at (i * 10, j * 10), i along the easting.
struct Cell {
  int i, j;
};
std::vector<Cell> cellsOf(const std::vector<std::string>& art) {
  std::vector<Cell> cells;
  const int rows = static_cast<int>(art.size());
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < static_cast<int>(art[r].size()); ++i)
      if (art[r][i] == '#') cells.push_back({i, rows - 1 - r});
  return cells;
}

void addCells(TSquareList& list, const std::vector<Cell>& cells) {
  for (const Cell& c : cells) list.add(TCoord{double(c.i * kSide), double(c.j * kSide)}, 1.0, kSide);
}

// Signed shoelace area: negative for a clockwise ring.
double signedArea(const TCoordArray& ring) {
  double twice = 0;
  for (std::size_t k = 0; k + 1 < ring.size(); ++k) twice += ring[k].x * ring[k + 1].y - ring[k + 1].x * ring[k].y;
  return twice / 2;
}

void expectClosed(const TCoordArray& ring) {
  ASSERT_GE(ring.size(), 5u);
  EXPECT_EQ(ring.front().x, ring.back().x);
  EXPECT_EQ(ring.front().y, ring.back().y);
}

// Everything that must hold whatever the order of the squares: the counts,
// orientation (outer rings clockwise, holes the other way round), every hole
// inside its own outer ring, and the area the polygons cover.
struct Shape {
  const char* name;
  std::vector<std::string> art;
  // Per polygon, sorted: the points of its outer ring (after duplicate
  // removal) and the number of its holes.
  std::vector<std::pair<std::size_t, int>> polygons;
  std::vector<std::size_t> holePoints;  // sorted
};

void checkShape(const Shape& s, const std::vector<Cell>& cells, const std::string& order) {
  SCOPED_TRACE(std::string(s.name) + " / " + order);
  TSquareList list;
  addCells(list, cells);
  list.build();
  int holes = 0;
  double area = 0;
  std::vector<std::pair<std::size_t, int>> polygons;
  std::vector<std::size_t> holePoints;
  for (const auto& p : list.getPolygons()) {
    TCoordArray ext = p->getExterior()->getCoordArray();
    expectClosed(ext);
    EXPECT_TRUE(p->getExterior()->isExterior);
    EXPECT_LT(signedArea(ext), 0) << "outer ring clockwise";
    area += -signedArea(ext);
    polygons.push_back({ext.size(), int(p->getInteriors().size())});
    for (TRing* h : p->getInteriors()) {
      ++holes;
      EXPECT_FALSE(h->isExterior);
      EXPECT_EQ(h->exterior, p->getExterior());
      TCoordArray hc = h->getCoordArray();
      expectClosed(hc);
      EXPECT_GT(signedArea(hc), 0) << "hole counter-clockwise";
      area -= signedArea(hc);
      holePoints.push_back(hc.size());
      // A hole lies inside its outer ring: the middle of its first edge.
      EXPECT_TRUE(ringContains(*p->getExterior(), {(hc[0].x + hc[1].x) / 2, (hc[0].y + hc[1].y) / 2}));
    }
  }
  EXPECT_EQ(list.rings.size(), polygons.size() + holes) << "every ring is in a polygon";
  EXPECT_DOUBLE_EQ(area, double(cells.size() * kSide * kSide));
  std::sort(polygons.begin(), polygons.end());
  std::sort(holePoints.begin(), holePoints.end());
  EXPECT_EQ(polygons, s.polygons);
  EXPECT_EQ(holePoints, s.holePoints);
}

TEST(Polygonizer, ShapesGiveTheirRingsWhateverTheOrderOfTheSquares) {
  const Shape shapes[] = {
      {"one square", {"#"}, {{5, 0}}, {}},
      {"2 x 1 block keeps the collinear middle points", {"##"}, {{7, 0}}, {}},
      {"L shape", {"#.", "##"}, {{9, 0}}, {}},
      {"corner touch is two polygons", {"#.", ".#"}, {{5, 0}, {5, 0}}, {}},
      {"column", {"#", "#", "#"}, {{9, 0}}, {}},
      {"eight around an empty centre", {"###", "#.#", "###"}, {{13, 1}}, {5}},
      // The empty centre reaches the outside through a corner: no hole, one
      // ring passing the pinch point twice.
      {"pinched centre", {"##.", "#.#", "###"}, {{17, 0}}, {}},
      // An island in the hole touches the frame's bump at one corner only.
      {"island touching at a corner",
       {"######", "#....#", "#....#", "#.#..#", "##...#", "######"},
       {{5, 0}, {25, 1}},
       {17}},
      {"island touching at its south-east corner",
       {"######", "#....#", "#....#", "#..#.#", "#...##", "######"},
       {{5, 0}, {25, 1}},
       {17}},
      // An island with its own hole inside the frame's hole: each hole goes to
      // the innermost outer ring around it.
      {"island with a hole in a hole",
       {"#########", "#.......#", "#.......#", "#..###..#", "#..#.#..#", "#..###..#", "#.......#", "#.......#",
        "#########"},
       {{13, 1}, {37, 1}},
       {5, 29}},
  };
  for (const Shape& s : shapes) {
    std::vector<Cell> cells = cellsOf(s.art);
    checkShape(s, cells, "rows");
    std::vector<Cell> byColumn = cells;  // easting outer, northing inner, as the grid is stored
    std::stable_sort(byColumn.begin(), byColumn.end(), [](Cell a, Cell b) { return a.i < b.i; });
    checkShape(s, byColumn, "columns");
    std::reverse(byColumn.begin(), byColumn.end());
    checkShape(s, byColumn, "columns reversed");
    // Outer squares first, the innermost last: inner outlines are traced first.
    const double mid = (s.art.size() - 1) / 2.0;
    std::stable_sort(byColumn.begin(), byColumn.end(), [mid](Cell a, Cell b) {
      return std::max(std::abs(a.i - mid), std::abs(a.j - mid)) > std::max(std::abs(b.i - mid), std::abs(b.j - mid));
    });
    checkShape(s, byColumn, "inner last");
    std::mt19937 rng(7);
    for (int k = 0; k < 8; ++k) {
      std::shuffle(cells.begin(), cells.end(), rng);
      checkShape(s, cells, "shuffled " + std::to_string(k));
    }
  }
}

TEST(Polygonizer, OneSquareIsItsCornersNorthEastFirst) {
  TSquareList list;
  TSquare& sq = list.add(TCoord{100, 200}, 0.75, 10);
  EXPECT_DOUBLE_EQ(sq.center.x, 105);
  EXPECT_DOUBLE_EQ(sq.center.y, 205);
  EXPECT_EQ(sq.sideLength100(), 1000);
  list.build();
  EXPECT_FALSE(sq.hasNeighbour());
  ASSERT_EQ(list.getPolygons().size(), 1u);
  const TPolygon& p = *list.getPolygons()[0];
  EXPECT_TRUE(p.getInteriors().empty());
  const TCoordArray ring = p.getExterior()->getCoordArray();
  const TCoordArray corners = sq.getCornersAsCoordArray();
  const std::vector<std::pair<double, double>> expected = {{110, 210}, {110, 200}, {100, 200}, {100, 210}, {110, 210}};
  ASSERT_EQ(ring.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(ring[k].x, expected[k].first) << k;
    EXPECT_EQ(ring[k].y, expected[k].second) << k;
    EXPECT_EQ(corners[k].x, expected[k].first) << k;
    EXPECT_EQ(corners[k].y, expected[k].second) << k;
  }
}

TEST(Polygonizer, TwoSquaresSideBySideTraceFromTheTopMiddle) {
  TSquareList list;
  TSquare& a = list.add(5.0, 5.0, 1.0, 10);  // by centre
  TSquare& b = list.add(15.0, 5.0, 1.0, 10);
  list.build();
  EXPECT_EQ(a.neighbours[2], &b);
  EXPECT_EQ(b.neighbours[4], &a);
  EXPECT_EQ(a.neighbours[1], nullptr);
  ASSERT_EQ(list.getPolygons().size(), 1u);
  const TCoordArray ring = list.getPolygons()[0]->getExterior()->getCoordArray();
  const std::vector<std::pair<double, double>> expected = {{10, 10}, {20, 10}, {20, 0}, {10, 0},
                                                           {0, 0},   {0, 10},  {10, 10}};
  ASSERT_EQ(ring.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(ring[k].x, expected[k].first) << k;
    EXPECT_EQ(ring[k].y, expected[k].second) << k;
  }
  // The raw ring still holds both squares' copies of the shared corners.
  EXPECT_EQ(list.rings[0]->count(), 9u);
}

TEST(Polygonizer, PositionsCompareByRoundedHundredths) {
  TSquareList list;
  list.add(TCoord{0, 0}, 1.0, 10);
  list.add(TCoord{10.001, 0}, 1.0, 10);  // 1 mm off: still the neighbour
  list.build();
  ASSERT_EQ(list.getPolygons().size(), 1u);
  EXPECT_EQ(list.getPolygons()[0]->getExterior()->getCoordArray().size(), 7u);
}

// A one-square-wide corridor whose middle square comes last in the list: the
// outline starts there and passes that square on both of its free sides.
TEST(Polygonizer, CorridorStartedInItsMiddleSquareStillCloses) {
  TSquareList list;
  list.add(TCoord{0, 0}, 1.0, 10);   // south
  list.add(TCoord{0, 20}, 1.0, 10);  // north
  list.add(TCoord{0, 10}, 1.0, 10);  // middle
  list.build();
  ASSERT_EQ(list.rings.size(), 1u);
  ASSERT_EQ(list.getPolygons().size(), 1u);
  const TCoordArray ring = list.getPolygons()[0]->getExterior()->getCoordArray();
  EXPECT_EQ(ring.size(), 9u);
  expectClosed(ring);
  EXPECT_DOUBLE_EQ(signedArea(ring), -300);
}

TEST(Polygonizer, BuildingAgainGivesTheSamePolygons) {
  TSquareList list;
  addCells(list, cellsOf({"###", "#.#", "###"}));
  list.build();
  list.build();
  ASSERT_EQ(list.getPolygons().size(), 1u);
  EXPECT_EQ(list.rings.size(), 2u);
  EXPECT_EQ(list.getPolygons()[0]->getInteriors().size(), 1u);
}

TEST(Polygonizer, RingContainsCountsHorizontalEdgesNorthOfThePoint) {
  TSquareList list;
  addCells(list, cellsOf({"#.", "##"}));  // L: the notch (10..20, 10..20) is outside
  list.build();
  const TRing& ring = *list.getPolygons()[0]->getExterior();
  const struct {
    TCoord p;
    bool inside;
  } cases[] = {
      {{5, 5}, true},   {{15, 5}, true},  {{5, 15}, true},  {{15, 15}, false}, {{25, 5}, false},
      {{5, 25}, false}, {{-5, 5}, false}, {{5, -5}, false}, {{10, 5}, true},  // on a vertical grid line inside: x <=
                                                                              // max(x) counts the edge
  };
  for (const auto& c : cases) EXPECT_EQ(ringContains(ring, c.p), c.inside) << c.p.x << " " << c.p.y;
}

TEST(Polygonizer, SquareSideMustBePositive) { EXPECT_THROW(TSquare(0.0, 0.0, 1.0, 0), std::invalid_argument); }

}  // namespace
}  // namespace quorvik
