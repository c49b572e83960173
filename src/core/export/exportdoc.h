#pragma once
// What the exported documents share: the species summary tables of a
// calculation area, the species codes, the logging form, the rounding rules,
// the order in which the calculation areas are visited, the grid squares of
// one area, the moment of the export in local time, and the writing of a
// document's file (whole or not at all) under a name made safe.
#include <array>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/area/areagrid.h"
#include "analysis/calcareas/calcareas.h"
#include "geometry/polygonizer3.h"
#include "settings/tinst.h"

namespace quorvik::exportdoc {

// A species summary table M[s][v]: rows 0 all species, 1 pine, 2 spruce,
// 3 birch, 4 contorta, 5 other; values 0 stems, 1 basal area (m2), 2 volume
// under bark (m3), 3 weighted height (m), 4 weighted diameter (mm),
// 5 volume m3sk.
using StandTable = std::array<std::array<double, 6>, 6>;

// The three states of a calculation area the documents describe.
enum StandState : int { stateRemoval = 0, stateRemaining = 1, stateBefore = 2 };

// The table of one state: the removal of all diameter classes, the
// remaining stand after the thinning or the stand before it.
StandTable speciesTable(const TypeDefs::TSubCluster& area, int state);

// r(x, n): x given to n decimals, halves to even (r(0.35125, 4) = 0.3512).
double roundTo(double x, int decimals);
// round(x) as an integer, halves to even.
long long roundInt(double x);
// x rounded to `digits` significant digits, halves to even.
double roundSignificant(double x, int digits);

// The Forestand species code of row s (1..5); empty for row 0.
std::string speciesCode(int row);
// The dominant species row: among rows 1..5 the one with the largest volume
// under bark, the first on ties (row 1 when every row is empty).
int dominantRow(const StandTable& m);

// The logging form of an area, or null when the settings hold no such entry.
const std::array<std::string, 4>* loggingForm(const TypeDefs::TInst& inst, const TypeDefs::TSubCluster& area);
// Its class: the last two characters of the form's Forestand class ("AA"
// final felling, "AB" thinning, "AC" other cutting); empty without a form.
std::string loggingFormClass(const std::array<std::string, 4>* form);

// One calculation area in the visiting order.
struct VisitedArea {
  int cluster = 0;
  int area = 0;
  bool summary = false;  // the summary area, which stands for the whole object
};
// Every cluster with a removal description in order (the summary cluster
// last), each of its calculation areas of at least 0.5 ha in order; in the
// prognosis states only those with a successful prognosis.
std::vector<VisitedArea> visitingOrder(const std::vector<TypeDefs::TCluster>& clusters, bool prognosisState);

// The smallest calculation area the documents describe, ha.
inline constexpr double minExportedArea = 0.5;

// A grid square by row (first index, easting) and column (second index, northing).
struct GridSquare {
  int row = 0;
  int col = 0;
};
// The harvested squares (area > 0) of every calculation area, each list in
// row-major order: squaresOf[cluster][area]. Squares of no calculation area,
// or of one that does not exist, are left out.
std::vector<std::vector<std::vector<GridSquare>>> squaresByArea(const TAreaGrid& grid,
                                                                const std::vector<TypeDefs::TCluster>& clusters);
// The harvested squares that belong to no described calculation area: no
// cluster, or a cluster without removal description. Row-major order.
std::vector<GridSquare> otherPartSquares(const TAreaGrid& grid, const std::vector<TypeDefs::TCluster>& clusters);

// The south-west corner of a square of the grid: (easting, northing).
TCoord squareCorner(const TAreaGrid& grid, GridSquare s);
// The squares handed to the polygonizer, each of the grid's square size at
// its south-west corner; build() is still to be called.
void addSquares(TSquareList& list, const TAreaGrid& grid, const std::vector<GridSquare>& squares);

// A moment in the machine's local time.
struct LocalTime {
  std::chrono::year_month_day date{};
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  long offsetSeconds = 0;  // local time minus UTC
};
LocalTime localTime(std::chrono::system_clock::time_point t);

// A file of the export that could not be written: which, and why.
class ExportFileError : public std::runtime_error {
 public:
  ExportFileError(std::filesystem::path file, const std::string& reason)
      : std::runtime_error(reason), file_(std::move(file)) {}
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

// Writes text as the whole file through a temporary file and a rename (an
// old file is replaced only by the whole new text). Throws ExportFileError
// with the system's reason.
void writeTextFile(const std::filesystem::path& fileName, std::string_view text);

// Every occurrence of `from` in text replaced by `to`, left to right; an
// empty `from` changes nothing.
void replaceAll(std::string& text, std::string_view from, std::string_view to);

// A name built from file content made safe as one folder or file name: path
// separators, drive colons, control characters and ".." become "_"; an empty
// or all-dots result becomes `fallback`.
std::string cleanFileName(std::string_view name, std::string_view fallback);

}  // namespace quorvik::exportdoc
