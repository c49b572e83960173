#pragma once
// The stand density along the strip roads: the stage (computeStripRoadDensity)
// and the rules it is built from, kept apart so that each can be checked on
// its own.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/calcareas/calcareas.h"
#include "analysis/controls.h"
#include "analysis/striproads/stickvagar.h"
#include "harvest/typedefs.h"
#include "layers/series.h"

namespace quorvik {
class TAreaGrid;
}  // namespace quorvik

namespace quorvik::tathet {

// The access code that shows the advanced strip road and density settings
// when typed into LblEdLasUppTathet.
inline constexpr std::string_view advancedSettingsCode = "7319";

// Basal area of a stem, m2, from its diameter at breast height in mm.
double basalArea(int dbhMm);

// A boom angle in whole degrees as -179..180 (350 is -10).
int signedCraneAngle(int degrees);

// Whether the machine makers' boom angles are offset by two degrees (their
// strip road window is -G-2 .. G-2 instead of -G .. G).
bool offsetCraneAngles(std::string_view manufacturer);

// Whether a stem was felled in the strip road itself: with the fuel choice
// it is the stem with the fuel flag; otherwise its boom angle lies within the
// maker's window of half-width G.
bool isStripRoadTree(int craneAngle, int G, std::string_view manufacturer, bool byFuelFlag, int bioAdapt);
// Whether a stem stood between the strip roads: its boom angle lies beyond M.
bool isBetweenRoadsTree(int craneAngle, int M);

// Which of n ascending values a trimmed mean with upper and lower percentile
// (in %) keeps: lo..hi inclusive. Needs n > 0 and lower <= upper.
struct TrimRange {
  int lo = 0, hi = 0;
};
TrimRange trimRange(int n, int upperPercent, int lowerPercent);

// The species mix of a basal-area row (0 total, 1..5 species classes): the
// five shares in whole percent joined by "-" ("40-35-20-0-5"); empty when
// the total is not above 0.
std::string speciesMix(const std::array<double, 6>& row);

}  // namespace quorvik::tathet

namespace quorvik {

// What the density stage keeps: the density panel's visibility and the
// hints of the boom-angle window.
struct TDensityState {
  bool PnlTathetVisible = false;
  // The hints of Label44 and LblEdKranvSvTrsl: the makers' offset window, empty for others.
  std::string Label44Hint;
  std::string LblEdKranvSvTrslHint;
};

// The defaults an emptied density edit gets back.
struct TDensityDefaults {
  int delstracka = 50;      // stretch of road, m
  int tathetMeter = 500;    // density per this many metres of road
  int ovrePercentil = 100;  // upper percentile of the trimmed mean, %
  int nedrePercentil = 0;   // lower percentile, %
  int kranvSvTrsl = 30;     // half-width of the strip road's boom-angle window, degrees
  int kranvMSvTrsl = 50;    // boom angle beyond which a tree stood between the roads, degrees
};

// What the density reads from, and writes to, the rest of the object.
struct TDensityInputs {
  const std::vector<TypeDefs::TStem>& stems;
  std::vector<TypeDefs::TCluster>& clusters;  // the summary cluster last; the areas get their density
  TSeriesSet& series;                         // the four density layers
  const TChildControls& controls;
  const TAreaGrid& areaGrid;  // with its placement: the groups' squares, the areas' centres
  std::string_view manufacturer;
  TDensityDefaults defaults;
  // The strip road window's labels, written with the boom angles.
  std::string& Label46;
  std::string& Label47;
  int& Label47Width;
  std::function<void(const std::string&)> showMessage;
};

// The stand density along the strip roads of the last detection (see tathet.cpp).
void computeStripRoadDensity(TDensityState& density, TStripRoadState& roads, const TDensityInputs& in);
// The density layers show while the panel is visible and their choice is checked.
void setDensityLayersActive(const TDensityState& density, const TChildControls& controls, TSeriesSet& series);
// Whether any density layer holds items.
bool densityLayersHoldItems(const TSeriesSet& series);
// Switches the shown density layers and their choice off (before a replay).
void densityDisplayOff(TChildControls& controls, TSeriesSet& series);
// The text a density edit keeps on Enter: its own when it holds a value, the default otherwise.
std::string densityEditText(const std::string& text, int fallback);
// The value of a density edit, or the default when it holds none.
int densityEditValue(const std::string& text, int fallback);

}  // namespace quorvik
