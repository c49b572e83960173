// The area grid: squares over the stem positions, the stems binned into them,
// and each square's share of harvested area.
//
// A square with stems counts as harvested; an empty square is filled in when
// enough of its neighbours hold stems (the stand between strip roads and
// around seed trees is harvested area too); a square with stems at the edge
// of the stand is reduced when too few of its neighbours qualify.
#include "analysis/area/areagrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>
#include <string>

#include "common/language.h"
#include "common/numtext.h"

namespace quorvik {

// ---- TAreaGrid ----

bool TAreaGrid::fits(std::int64_t rows, std::int64_t cols) {
  constexpr std::int64_t maxIndex = std::numeric_limits<int>::max();
  if (rows <= 0 || cols <= 0 || rows > maxIndex || cols > maxIndex) return false;
  return static_cast<std::uint64_t>(rows) <= maxSquares / static_cast<std::uint64_t>(cols);
}

void TAreaGrid::assign(int rows, int cols) {
  if (!fits(rows, cols)) throw std::bad_alloc();
  std::vector<TypeDefs::TGridData> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  cells_.swap(cells);
  rows_ = rows;
  cols_ = cols;
}

void TAreaGrid::grow(int belowI, int aboveI, int belowJ, int aboveJ) {
  const std::int64_t newRows = std::int64_t{rows_} + belowI + aboveI;
  const std::int64_t newCols = std::int64_t{cols_} + belowJ + aboveJ;
  if (!fits(newRows, newCols)) throw std::bad_alloc();
  // Every old square moves to its index shifted by the squares added below;
  // the squares around it are new and empty. The new grid is written in
  // index order, each square once: an object read from many documents grows
  // its grid with every one of them.
  std::vector<TypeDefs::TGridData> cells;
  cells.reserve(static_cast<std::size_t>(newRows) * static_cast<std::size_t>(newCols));
  const TypeDefs::TGridData empty{};
  for (std::int64_t i = 0; i < newRows; ++i) {
    const std::int64_t oldI = i - belowI;
    if (oldI < 0 || oldI >= rows_) {
      cells.insert(cells.end(), static_cast<std::size_t>(newCols), empty);
      continue;
    }
    cells.insert(cells.end(), static_cast<std::size_t>(belowJ), empty);
    for (int j = 0; j < cols_; ++j) cells.push_back(std::move(cells_[index(static_cast<int>(oldI), j)]));
    cells.insert(cells.end(), static_cast<std::size_t>(aboveJ), empty);
  }
  cells_.swap(cells);
  rows_ = static_cast<int>(newRows);
  cols_ = static_cast<int>(newCols);
  originEasting_ = static_cast<int>(originEasting_ - std::int64_t{belowI} * squareSize_);
  originNorthing_ = static_cast<int>(originNorthing_ - std::int64_t{belowJ} * squareSize_);
}

void TAreaGrid::clear() {
  std::vector<TypeDefs::TGridData>().swap(cells_);
  rows_ = cols_ = 0;
}

TSquareIndex TAreaGrid::squareOf(std::int64_t easting, std::int64_t northing) const {
  const std::int64_t g = squareSize_;
  return {static_cast<int>(std::clamp<std::int64_t>((easting - originEasting_) / g, 0, rows_ - 1)),
          static_cast<int>(std::clamp<std::int64_t>((northing - originNorthing_) / g, 0, cols_ - 1))};
}

namespace {

// Ceil(a / b) for a >= 0, b > 0, on the exact quotient.
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

// The parameters of one run of the area shares, read and clamped from the controls.
struct AreaParams {
  int nMin = 4;    // neighbours with stems needed to fill an empty square
  int nWhole = 6;  // neighbours from which a filled square counts whole
  int nRed = 6;    // a square with stems keeps its full share above this many qualifying cells
  int eWhole = 8;  // eighths from which a filled square counts like one with stems
  double vSeed = 0.5;  // mean-stem volume of seed-tree squares, m3
  double pPine = 0.5;  // pine share of the volume of seed-tree squares
};

// An integer setting: unreadable text gives the fallback, the value is kept
// within lo..hi, and the text is written back in that form.
int readClamped(std::string& text, int fallback, int lo, int hi) {
  auto parsed = parseInt(text);
  std::int64_t v = parsed ? *parsed : fallback;
  v = std::clamp<std::int64_t>(v, lo, hi);
  std::string clamped = std::to_string(v);
  if (clamped != text) text = clamped;
  return static_cast<int>(v);
}

// Sums of the stems' volumes over a square's 3x3 block.
using Volumes = std::array<double, 6>;
void addVolumes(Volumes& sum, const TypeDefs::TGridData& square) {
  for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += square.trslVolArr[k];
}

// The seed-tree conditions shared by both counts: few stems per occupied
// cell, and mostly pine by volume.
bool pineDominated(const Volumes& v, double pPine) { return v[0] > 0 && v[1] / v[0] >= pPine; }

// Neighbours with stems of the empty square (i, j). Three or more make it a
// candidate for filling (seed-tree squares count as whole); exactly two mark
// it as a potential neighbour for the second fill pass.
int NeighboursOfEmptySquare(TAreaGrid& grid, int i, int j, const AreaParams& p) {
  int n = 0, stems = 0;
  Volumes v{};
  for (int ii = i - 1; ii <= i + 1; ++ii)
    for (int jj = j - 1; jj <= j + 1; ++jj) {
      if (!grid.inside(ii, jj)) continue;
      const TypeDefs::TGridData& cell = grid.at(ii, jj);
      if (cell.antal <= 0) continue;
      ++n;
      stems += cell.antal;
      addVolumes(v, cell);
    }
  TypeDefs::TGridData& centre = grid.at(i, j);
  if (n >= 3) {
    // m is the mean stem count per occupied neighbour: V0 / m is the volume
    // of a typical occupied neighbour, not a mean stem.
    const double m = static_cast<double>(stems) / n;
    if (stems >= 3 && stems <= 15 && m <= 3 && v[0] / m >= p.vSeed && pineDominated(v, p.pPine)) {
      centre.gles = true;
      return p.nWhole;
    }
    return n;
  }
  if (n == 2) {
    centre.potNeighb = true;
    return 2;
  }
  return n;
}

// Qualifying cells of the 3x3 block of square (i, j), the square itself
// included: cells with stems, filled cells with at least minShare, and
// seed-tree cells; for a potential-neighbour square, other potential-neighbour
// squares never qualify. Returns 9 (above every reduction limit) for a dense
// square and for a seed-tree square.
int NeighboursOfSquare(TAreaGrid& grid, int i, int j, double minShare, const AreaParams& p) {
  TypeDefs::TGridData& centre = grid.at(i, j);
  const bool centrePot = centre.potNeighb;
  int q = 0, n = 0, stems = 0;
  Volumes v{};
  for (int ii = i - 1; ii <= i + 1; ++ii)
    for (int jj = j - 1; jj <= j + 1; ++jj) {
      if (!grid.inside(ii, jj)) continue;
      const TypeDefs::TGridData& cell = grid.at(ii, jj);
      if (centrePot && cell.potNeighb) continue;
      if (!(cell.antal > 0 || cell.area >= minShare || cell.gles)) continue;
      ++q;
      if (cell.antal > 0) {
        ++n;
        stems += cell.antal;
      }
      addVolumes(v, cell);
    }
  if (q > p.nRed) return q;
  const double meanStem = stems > 0 ? v[0] / stems : 0.0;
  const int a = centre.antal;
  if (a >= 10) return (meanStem >= 0.3 || a >= 20) ? 9 : q;
  const bool seedTree = meanStem >= p.vSeed && q >= 3 + (centrePot ? 1 : 0) && stems >= 3 && stems <= 15 &&
                        n > 0 && static_cast<double>(stems) / n <= 3 && pineDominated(v, p.pPine);
  if (seedTree) {
    centre.gles = true;
    return 9;
  }
  return q;
}

unsigned char shade(int c) { return static_cast<unsigned char>(std::clamp(c, 0, 255)); }

// The label of a filled square: its eighths, or "1" when whole.
std::string eighthsLabel(int r) { return r == 8 ? std::string("1") : std::to_string(r) + "/8"; }

}  // namespace

// ---- building and growing the grid ----

bool buildAreaGrid(TAreaGridState& state, const TAreaGridInputs& in) {
  TAreaGrid& areaGrid = in.grid;
  if (areaGrid.squareSize() <= 0) return true;
  const std::int64_t g = areaGrid.squareSize();
  const bool crane = in.craneCoordinates;
  std::vector<TypeDefs::TStem>& stems = in.stems;
  int& areaMaxY = state.areaMaxY;
  int& areaMaxX = state.areaMaxX;
  const int minX = in.minX, maxX = in.maxX, minY = in.minY, maxY = in.maxY;
  const int lastReady = in.lastReady;
  const int stemCount = static_cast<int>(stems.size());

  // Whether the stem has a position under the choice: a stem placed by gap
  // filling has a machine position but no crane tip, and with crane
  // positions chosen it is not binned (it would land in the corner square).
  auto positioned = [&](int s) {
    const TypeDefs::TStemCoord& c = stems[static_cast<std::size_t>(s)].stemCoord;
    return crane ? c.kranRT90Y > 0 : c.RT90Y > 0;
  };

  // Bins one stem by the chosen position into its square and adds it to the square's sums.
  auto bin = [&](int s, bool byCrane) {
    TypeDefs::TStem& stem = stems[static_cast<std::size_t>(s)];
    const std::int64_t easting = byCrane ? stem.stemCoord.kranRT90Y : stem.stemCoord.RT90Y;
    const std::int64_t northing = byCrane ? stem.stemCoord.kranRT90X : stem.stemCoord.RT90X;
    // Positions beyond the last square belong to it; one before the origin
    // (a crane tip outside the machine positions' extent) to the first.
    const TSquareIndex at = areaGrid.squareOf(easting, northing);
    in.xKey = at.i;
    in.yKey = at.j;
    TypeDefs::TGridData& sq = areaGrid.at(at.i, at.j);
    sq.antal += 1;
    sq.gy += std::numbers::pi / 4.0 * static_cast<double>(stem.dbh) * static_cast<double>(stem.dbh) / 1000000.0;
    sq.m3fub += stem.m3sub;
    sq.m3sk += stem.m3sk;
    sq.sistaKap += stem.diamLastCut;
    if (!stem.topplos) {
      // A square keeps the heights of its first 200 stems with a top.
      if (sq.numHeights < sq.heights.size()) sq.heights[sq.numHeights++] = stem.tradhojd;
      if (stem.trslFS >= 1 && stem.trslFS <= 5) sq.trslVolArr[stem.trslFS] += stem.m3sub;
      sq.trslVolArr[0] += stem.m3sub;
    }
    stem.cluster = -1;
    stem.subCluster = -1;
  };

  if (areaGrid.empty()) {
    // A new grid over the extent, with one spare square on each side.
    if (maxY <= 0) return true;
    std::int64_t nY = maxY == minY ? 1 : ceilDiv(std::int64_t{maxY} - minY, g);
    std::int64_t nX = maxX == minX ? 1 : ceilDiv(std::int64_t{maxX} - minX, g);
    nY = std::max<std::int64_t>(nY, 1);
    nX = std::max<std::int64_t>(nX, 1);
    try {
      if (!TAreaGrid::fits(nY + 2, nX + 2)) throw std::bad_alloc();
      areaGrid.assign(static_cast<int>(nY + 2), static_cast<int>(nX + 2));
    } catch (const std::bad_alloc&) {
      areaGrid.clear();
      return false;
    }
    areaGrid.setOrigin(static_cast<int>(minY - g), static_cast<int>(minX - g));
    areaMaxY = static_cast<int>(minY + nY * g);
    areaMaxX = static_cast<int>(minX + nX * g);
    const int last = crane ? std::min(lastReady, stemCount - 1) : stemCount - 1;
    for (int s = 0; s <= last; ++s)
      if (positioned(s)) bin(s, crane);
    return true;
  }

  // Growing: squares are added on every side the extent has outgrown.
  const int areaMinY = areaGrid.originEasting(), areaMinX = areaGrid.originNorthing();
  const std::int64_t belowI = minY < areaMinY ? ceilDiv(std::int64_t{areaMinY} - minY, g) : 0;
  const std::int64_t aboveI = areaMaxY < maxY ? ceilDiv(std::int64_t{maxY} - areaMaxY, g) : 0;
  const std::int64_t belowJ = minX < areaMinX ? ceilDiv(std::int64_t{areaMinX} - minX, g) : 0;
  const std::int64_t aboveJ = areaMaxX < maxX ? ceilDiv(std::int64_t{maxX} - areaMaxX, g) : 0;
  if (belowI > 0 || aboveI > 0 || belowJ > 0 || aboveJ > 0) {
    try {
      if (!TAreaGrid::fits(areaGrid.rows() + belowI + aboveI, areaGrid.cols() + belowJ + aboveJ))
        throw std::bad_alloc();
      areaGrid.grow(static_cast<int>(belowI), static_cast<int>(aboveI), static_cast<int>(belowJ),
                    static_cast<int>(aboveJ));
    } catch (const std::bad_alloc&) {
      // The grid stays as it was; the new stems are not binned.
      return false;
    }
    // grow moved the origin by the squares added below.
    areaMaxY = static_cast<int>(areaMaxY + aboveI * g);
    areaMaxX = static_cast<int>(areaMaxX + aboveJ * g);
  }
  for (int s : in.newCoords) {
    if (s < 0 || s >= stemCount) continue;
    TypeDefs::TStem& stem = stems[static_cast<std::size_t>(s)];
    if (positioned(s) && (!crane || lastReady >= s)) bin(s, crane);
    stem.cluster = -1;
    stem.subCluster = -1;
  }
  return true;
}

// ---- area shares ----

void updateAreaShares(TAreaGrid& areaGrid, TChildControls& controls, TSeriesSet& series) {
  // 1. Clear the layer and the previous run's shares and flags; read the settings.
  TSeries& layer = series[Layer::serArealrutor];
  layer.clear();
  layer.kind = SeriesKind::Square;
  layer.active = true;
  for (TypeDefs::TGridData& sq : areaGrid.cells()) {
    sq.area = 0;
    sq.gles = false;
    sq.potNeighb = false;
  }
  AreaParams p;
  p.nMin = readClamped(controls.lblEdMinNeighbours, 4, 4, 8);
  p.nWhole = readClamped(controls.lblEdRaknaHela, 6, p.nMin, 8);
  p.nRed = readClamped(controls.lblEdReduceraRuta, 6, 1, 8);
  p.eWhole = readClamped(controls.lblEdBehandlaSomHela, 8, p.nMin, 8);
  if (auto v = parseDouble(controls.LblEdMStam)) {
    p.vSeed = *v;
  } else {
    // Seed trees are smaller in the north: the limit follows the grid's northing.
    const int areaMinX = areaGrid.originNorthing();
    p.vSeed = areaMinX > 6906504 ? 0.3 : areaMinX > 6606376 ? 0.4 : 0.5;
    controls.LblEdMStam = numText(p.vSeed);
  }
  if (auto v = parseDouble(controls.LblEdTallAndel)) {
    p.pPine = *v;
  } else {
    p.pPine = 0.5;
    controls.LblEdTallAndel = "0.5";
  }
  const double minShare = p.eWhole / 8.0;

  const double g = areaGrid.squareSize();
  auto addSquare = [&](int i, int j, RGB colour, std::string label) {
    TSeriesItem item;
    const TGridPoint centre = areaGrid.centre(i, j);
    item.x = centre.easting;
    item.y = centre.northing;
    item.x2 = g;  // side of the square
    item.colour = colour;
    item.label = std::move(label);
    layer.items.push_back(std::move(item));
  };

  const int rows = areaGrid.rows(), cols = areaGrid.cols();
  if (controls.cbFyllTomma) {
    // 2. Empty squares with enough neighbours holding stems.
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) {
        if (areaGrid.at(i, j).antal != 0) continue;
        int r = NeighboursOfEmptySquare(areaGrid, i, j, p);
        if (r < p.nMin) continue;
        if (r >= p.nWhole) r = 8;
        TypeDefs::TGridData& sq = areaGrid.at(i, j);
        sq.area = r / 8.0;
        const unsigned char c = shade(256 - 32 * r);
        addSquare(i, j, sq.gles ? RGB{c, c, 255} : RGB{c, 255, c}, eighthsLabel(r));
      }
    // 3. Squares with only two such neighbours, counting the filled squares around them.
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) {
        if (!areaGrid.at(i, j).potNeighb) continue;
        int r = NeighboursOfSquare(areaGrid, i, j, minShare, p);
        if (r < p.nMin) continue;
        if (r >= p.nWhole) r = 8;
        areaGrid.at(i, j).area = r / 8.0;
        addSquare(i, j, colours::yellow, eighthsLabel(r));
      }
  }
  // 4. Squares with stems: whole, or reduced at the stand's edge.
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      if (areaGrid.at(i, j).antal <= 0) continue;
      if (!controls.cbReduceraAreal) {
        areaGrid.at(i, j).area = 1;
        addSquare(i, j, colours::green, "1");
        continue;
      }
      const int e = NeighboursOfSquare(areaGrid, i, j, minShare, p);
      TypeDefs::TGridData& sq = areaGrid.at(i, j);
      if (e > p.nRed) {
        sq.area = 1;
        addSquare(i, j, sq.gles ? colours::blue : colours::green, "1");
      } else {
        sq.area = e / 9.0;
        const unsigned char c = shade(256 - 28 * e);
        addSquare(i, j, sq.gles ? RGB{c, c, 255} : RGB{255, c, c}, std::to_string(e) + "/9");
      }
    }
}

// ---- the settings' edits ----

std::string decimalEditText(const std::string& text, const std::string& empty, const std::string& unreadable) {
  std::string t(trim(text));
  std::replace(t.begin(), t.end(), ',', '.');
  if (t.empty()) return empty;
  return parseDouble(t) ? t : unreadable;
}

int squareSizeFromEdit(const std::string& text, const std::string& defaultSize) {
  std::string t(trim(text));
  if (t.empty()) t = defaultSize;
  auto v = parseInt(t);
  if (!v) v = parseInt(defaultSize);  // unreadable text: the size the window started with
  return static_cast<int>(std::clamp<std::int64_t>(v.value_or(TAreaGrid::defaultSquareSize), 5, 30));
}

}  // namespace quorvik
