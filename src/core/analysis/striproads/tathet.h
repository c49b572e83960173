#pragma once
// The stand density along the strip roads: the rules the density stage
// (TChildForm::BeraknaTathet, tathet.cpp) is built from, kept apart so that
// each can be checked on its own.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// The value of a density edit: one to three digits. Anything else (empty,
// a sign, a decimal point, more digits) is no value.
std::optional<int> editValue(std::string_view text);
// Sets a density edit's text when it is empty or a value; false otherwise.
bool setEdit(std::string& edit, std::string_view text);

}  // namespace quorvik::tathet
