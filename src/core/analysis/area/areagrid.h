#pragma once
// The area grid: a regular grid of squares laid over the harvested stems.
// Every square carries the sums of the stems binned into it and its share of
// harvested area (0..1); the sum of the shares times the square's area is the
// object's harvested area.
#include <array>
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysis/controls.h"
#include "harvest/typedefs.h"
#include "layers/series.h"

namespace TypeDefs {

// The tree heights (cm) a square keeps: room for 200, read as an array of
// 200 that is 0 where nothing was written. The room is taken when the first
// height is written, so the many squares without heights cost nothing and a
// square moves cheaply when the grid grows.
class THeights {
 public:
  static constexpr std::size_t kCapacity = 200;

  THeights() = default;
  THeights(const THeights& o) { *this = o; }
  THeights& operator=(const THeights& o) {
    if (this == &o) return *this;
    if (!o.data_) {
      data_.reset();
    } else {
      std::copy(o.data_.get(), o.data_.get() + kCapacity, room());
    }
    return *this;
  }
  THeights(THeights&&) noexcept = default;
  THeights& operator=(THeights&&) noexcept = default;

  static constexpr std::size_t size() { return kCapacity; }
  int& operator[](std::size_t k) { return room()[k]; }
  int operator[](std::size_t k) const { return data_ ? data_[k] : 0; }
  const int* begin() const { return data_ ? data_.get() : zeros(); }
  const int* end() const { return begin() + kCapacity; }

 private:
  int* room() {
    if (!data_) data_ = std::make_unique<int[]>(kCapacity);  // zero-initialised
    return data_.get();
  }
  static const int* zeros() {
    static const std::array<int, kCapacity> none{};
    return none.data();
  }
  std::unique_ptr<int[]> data_;
};

// One square of the area grid. The empty square is the value-initialised
// record: every number 0, every flag false, empty strings.
struct TGridData {
  int clusterIndex = 0;     // cluster the square belongs to
  int subClusterIndex = 0;  // calculation area within that cluster
  double OH = 0;            // dominant height, m
  double area = 0;          // area share, 0..1
  int antal = 0;            // stems binned into the square
  double gy = 0;            // basal area of those stems, m2
  double m3fub = 0;         // sum of m3sub (solid under bark), m3
  double m3sk = 0;          // sum of m3sk (gross volume), m3
  int sistaKap = 0;         // sum of the stems' top diameter at the last cut, mm
  double utjUttag = 0;      // smoothed removal shown on the map
  int utjAntalHa = 0;       // smoothed per-hectare figures for the Forestand export
  double utjGy = 0;
  double utjM3fubHa = 0;
  double utjM3skHa = 0;
  // m3sub of the stems with a top: element 0 all species, element k species class k.
  std::array<double, 6> trslVolArr{};
  std::uint8_t domTrsl = 0;        // dominant species class
  THeights heights;                // tree heights (cm) of the stems with a top, binning order
  std::uint8_t numHeights = 0;     // entries used in heights
  std::uint8_t SI = 0;             // site index
  std::string SIstr;
  bool gles = false;       // seed-tree square: sparse, large, pine-dominated stems around it
  bool potNeighb = false;  // empty square with exactly two neighbours holding stems
};

}  // namespace TypeDefs

namespace quorvik {

// A square of the grid: i along the easting, j along the northing.
struct TSquareIndex {
  int i = 0, j = 0;
  bool operator==(const TSquareIndex&) const = default;
};

// A point in the grid's reference system, m (Y easting, X northing).
struct TGridPoint {
  double easting = 0, northing = 0;
  bool operator==(const TGridPoint&) const = default;
};

// The squares as one contiguous array, and where they lie. The first index
// i runs along the easting, the second j along the northing; grid[i][j] and
// at(i, j) both address square (i, j). Row order (i outer, j inner) is
// storage order.
//
// Like a raster's geotransform, the grid carries its placement: squares of
// squareSize metres, square [0][0]'s lower-left corner at the origin. The
// placement outlives the squares: emptying the grid (clear) or allocating it
// anew (assign) keeps it; growing it below moves the origin with the squares
// added there.
class TAreaGrid {
 public:
  // A grid larger than this (256 MiB of squares, more than a million: with
  // 13 m squares an extent of about 15 km each way) is refused: it only
  // arises when stems lie kilometres apart, and filling it would keep the
  // machine busy for nothing before the analysis fails anyway.
  static constexpr std::size_t maxSquares = (std::size_t{1} << 28) / sizeof(TypeDefs::TGridData);
  // The square size of the edit's default text ("13").
  static constexpr int defaultSquareSize = 13;

  // ---- placement ----
  int squareSize() const { return squareSize_; }  // side of a square, m
  int originEasting() const { return originEasting_; }    // Y of square [0][0]'s lower-left corner, m
  int originNorthing() const { return originNorthing_; }  // X of square [0][0]'s lower-left corner, m
  void setSquareSize(int metres) { squareSize_ = metres; }
  void setOrigin(int easting, int northing) { originEasting_ = easting, originNorthing_ = northing; }
  // The area of one square, ha.
  double squareArea() const { return static_cast<double>(squareSize_) * squareSize_ / 10000.0; }
  // The square a point lies in: its offset from the origin divided by the
  // square size (integer division), each index then clamped into the grid. A
  // point beyond the last square belongs to it, one before the origin (a
  // crane tip outside the machine positions' extent) to the first. Needs a
  // grid with squares and a square size above 0.
  TSquareIndex squareOf(std::int64_t easting, std::int64_t northing) const;
  // The centre and the lower-left corner of square (i, j); any index, also
  // one outside the grid.
  TGridPoint centre(int i, int j) const {
    const double g = squareSize_;
    return {originEasting_ + (i + 0.5) * g, originNorthing_ + (j + 0.5) * g};
  }
  TGridPoint corner(int i, int j) const {
    const double g = squareSize_;
    return {originEasting_ + i * g, originNorthing_ + j * g};
  }

  // ---- squares ----
  bool empty() const { return cells_.empty(); }
  int rows() const { return rows_; }  // extent of the first index (easting)
  int cols() const { return cols_; }  // extent of the second index (northing)
  std::size_t size() const { return cells_.size(); }

  TypeDefs::TGridData& at(int i, int j) { return cells_[index(i, j)]; }
  const TypeDefs::TGridData& at(int i, int j) const { return cells_[index(i, j)]; }
  std::span<TypeDefs::TGridData> operator[](int i) {
    return {cells_.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(cols_),
            static_cast<std::size_t>(cols_)};
  }
  std::span<const TypeDefs::TGridData> operator[](int i) const {
    return {cells_.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(cols_),
            static_cast<std::size_t>(cols_)};
  }
  bool inside(int i, int j) const { return i >= 0 && j >= 0 && i < rows_ && j < cols_; }

  // Every square in row order.
  std::vector<TypeDefs::TGridData>& cells() { return cells_; }
  const std::vector<TypeDefs::TGridData>& cells() const { return cells_; }

  // Whether a grid of rows x cols squares may be allocated at all.
  static bool fits(std::int64_t rows, std::int64_t cols);
  // A grid of rows x cols empty squares. Throws std::bad_alloc when it does not fit.
  void assign(int rows, int cols);
  // Adds squares on each side, keeping every old square's contents at its new
  // index (old index plus the squares added below) and moving the origin down
  // by the squares added below. Throws std::bad_alloc when the grown grid
  // does not fit; the grid is then unchanged.
  void grow(int belowI, int aboveI, int belowJ, int aboveJ);
  // Empties the grid and gives its memory back; the placement stays.
  void clear();

 private:
  std::size_t index(int i, int j) const {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(j);
  }
  std::vector<TypeDefs::TGridData> cells_;
  int rows_ = 0, cols_ = 0;
  int squareSize_ = defaultSquareSize;
  int originEasting_ = 0, originNorthing_ = 0;
};

// What the area grid stage keeps of its own: up to where stems fit without
// growing the grid. The grid and its placement are the object's, read by
// every later stage, and are handed in.
struct TAreaGridState {
  int areaMaxY = 0, areaMaxX = 0;  // easting and northing up to where stems fit without growing the grid
};

// What building and growing the grid reads from, and writes to, the rest of the object.
struct TAreaGridInputs {
  TAreaGrid& grid;  // its square size is read; a new grid's origin is written
  int& xKey;        // square of the stem binned last (the current stem)
  int& yKey;
  std::vector<TypeDefs::TStem>& stems;  // each binned stem's cluster and calculation area are cleared
  const std::vector<int>& newCoords;    // the stems a grown grid bins
  bool craneCoordinates;                // stems are binned by their crane positions
  int lastReady;                        // last stem whose crane position is computed
  int minX, maxX, minY, maxY;           // the stems' extent: X northing, Y easting, m
};

// Creates the grid over the extent with one spare square on each side (its
// origin one square below the extent's lower corner) and bins every
// positioned stem, or, when it exists, grows it to the extent and
// bins the stems listed in newCoords. Returns false when the grid would be
// too large (stems kilometres apart): the grid then stays as it was and the
// stems are not binned.
bool buildAreaGrid(TAreaGridState& state, const TAreaGridInputs& in);

// The area share of every square from the settings in the controls (each
// read within its limits and written back in that form) and the layer
// serArealrutor of the shared squares.
void updateAreaShares(TAreaGrid& grid, TChildControls& controls, TSeriesSet& series);

// The text of a decimal edit of the area settings after Enter: "," becomes
// ".", an empty edit gets `empty`, other unreadable text `unreadable`.
std::string decimalEditText(const std::string& text, const std::string& empty, const std::string& unreadable);

// The square size after Enter in its edit (5..30 m): an empty or unreadable
// text gives the size the window started with (`defaultSize`), else 13.
int squareSizeFromEdit(const std::string& text, const std::string& defaultSize);

}  // namespace quorvik
