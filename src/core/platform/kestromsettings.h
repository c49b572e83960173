#pragma once
// Parameters of the stem-correction processor, kept in a small XML file in
// the program folder so that a forester can tune them without a new build.
#include <array>
#include <filesystem>

namespace quorvik {

// Näslund-type height-diameter curve of one species:
// height (m) = 1.3 + (d / (a + b d))^2 with d the diameter at breast height in cm.
struct HeightCurve {
  double a = 1.4;
  double b = 0.19;
};

struct KestromSettings {
  double noTopDiameterLimit = 120;  // mm: a last top diameter at or above it means the top is missing
  double minTopTaper = 12;          // mm per m: bounds of the taper of the top beyond the last cut
  double maxTopTaper = 30;
  double dbhCorrectionPercent = 20;  // a profile diameter at breast height this far off DBH replaces it
  double breastHeight = 130;         // cm along the stem from the felling cut
  // Indexed by species class 1 pine, 2 spruce, 3 birch, 4 contorta, 5 other; entry 0 unused.
  std::array<HeightCurve, 6> curves = {{{1.4, 0.19},
                                        {1.36, 0.177},
                                        {1.60, 0.1615},
                                        {1.24, 0.182},
                                        {1.27, 0.194},
                                        {1.40, 0.19}}};
};

// The settings at path; the defaults, nothing written, for an empty path. A
// missing file is created with the defaults (when the folder cannot be
// written the defaults are used all the same). A file that is
// not a well-formed settings document, or holds a value that is not a number
// or out of range, throws std::runtime_error naming the file; it is never
// overwritten. Elements left out keep their defaults.
KestromSettings loadKestromSettings(const std::filesystem::path& path);

// Writes the settings as a complete document (a new file, then a rename).
// Throws std::runtime_error naming the file when it cannot.
void saveKestromSettings(const std::filesystem::path& path, const KestromSettings& settings);

}  // namespace quorvik
