#pragma once
// The class functions of the harvested stems: mean stem volume and mean tree
// height per DBH class of 20 mm, built from the selected stems, kept
// non-decreasing, completed for classes without stems, and adjustable by the
// user one class at a time. Inventory trees that carry only a diameter get
// their volume and height from them.
#include <array>
#include <string>

#include "layers/series.h"
#include "common/textgrid.h"

namespace quorvik {

constexpr int dbhClassCount = 20;

// DBH class 1..20 of a diameter in mm: dbh div 20, below 2 -> 1, above 20 -> 20.
int dbhClass(int dbhMm);
// The column header of class k: "0-" for class 1, else 20 x k followed by "-".
std::string dbhClassHeader(int k);

// Sums over the selected stems by DBH class; index 0 is the total of all classes.
struct TClassSums {
  std::array<double, 21> volume{};
  std::array<double, 21> count{};
  std::array<double, 21> height{};  // metres
  void clear() { *this = TClassSums{}; }
  void add(int dbhMm, double vol, double heightM);
};

// One class function: three rows of 21 values.
//  row 0: status: 0 computed as it is; > 0 the class was raised to keep the
//         function non-decreasing and this is its mean before raising; -1 estimated.
//  row 1: the computed function.
//  row 2: the function in use (row 1 until the user edits a class).
struct TClassFunction {
  std::array<std::array<double, 21>, 3> rows{};
  bool built = false;  // false: empty (never built, or emptied to force a rebuild)
  double inUse(int k) const { return rows[2][k]; }
};

enum class TPointStatus { Computed, Raised, Estimated, Edited };
TPointStatus pointStatus(const TClassFunction& f, int k);
RGB pointColour(TPointStatus s);

// The stage's state: both functions and the harvested-stem class table
// sgVolymAvverkade (rows 1 volume, 2 stems, 3 distribution, 4 mean volume, 5 mean height).
struct TFunctionsState {
  TClassFunction medelvolArr;
  TClassFunction medelhojdArr;
  TTextGrid sgVolymAvverkade;
};

// Builds one function from the class sums with precision P (1000 for volume,
// 100 for height) and puts the computed means on the grey series `computedMeans`
// (SerVolymUrsprung or SerHojdUrsprung).
void buildClassFunction(TClassFunction& f, const std::array<double, 21>& sum, const std::array<double, 21>& count,
                        double P, TSeries& computedMeans);
// Builds both functions from the sums and shows them.
void buildFunctions(TFunctionsState& s, const TClassSums& sums, TSeriesSet& series, const std::string& volEnhetStr);

// Refill the table row (4 volume, 5 height) and the chart series of one function from row 2.
void showVolumeFunction(TFunctionsState& s, TSeriesSet& series, const std::string& volEnhetStr);
void showHeightFunction(TFunctionsState& s, TSeriesSet& series);

// The drag on a function chart ("chartVolymFunk" or "ChartHojdFunk").
// Mouse down on point `pointIndex` of the chart's point series (-1: elsewhere)
// marks that point olive. Mouse up at value y: the last olive point's class
// gets y (to 0.001 for volume, 0.01 for height) and the chart is redrawn;
// returns whether a class was changed (the caller then recomputes the summary).
void functionChartMouseDown(TSeriesSet& series, const std::string& chart, int pointIndex);
bool functionChartMouseUp(TFunctionsState& s, TSeriesSet& series, const std::string& chart, double y,
                          const std::string& volEnhetStr);
// The reset: row 1 back into row 2.
void resetClassFunction(TClassFunction& f);

// The two charts and their series.
namespace functionseries {
inline constexpr const char* volumeChart = "chartVolymFunk";
inline constexpr const char* heightChart = "ChartHojdFunk";
inline constexpr Layer volumeLine = Layer::serVolymFunk;
inline constexpr Layer volumePoints = Layer::serVolymPunkter;
inline constexpr Layer volumeComputed = Layer::SerVolymUrsprung;
inline constexpr Layer heightLine = Layer::SerHojdFunk;
inline constexpr Layer heightPoints = Layer::SerHojdPunkter;
inline constexpr Layer heightComputed = Layer::SerHojdUrsprung;
}  // namespace functionseries

inline constexpr RGB oliveColour{128, 128, 0};
inline constexpr RGB computedMeanColour{215, 215, 215};

}  // namespace quorvik
