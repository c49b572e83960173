#pragma once
// The estimates the stem-correction processor delivers for one harvested
// stem: tree height from the stem's own taper, a missing top, a DBH checked
// against the diameter profile, and the volume of the top left in the forest.
#include <span>

#include "platform/kestromsettings.h"

namespace quorvik {

// One diameter of the stem's profile over bark.
struct ProfilePoint {
  double height = 0;    // cm along the stem from the felling cut
  double diameter = 0;  // mm
};

// What the harvester measured on one stem; 0 means not recorded.
struct StemMeasurements {
  int speciesClass = 5;       // 1 pine, 2 spruce, 3 birch, 4 contorta, 5 other
  double dbh = 0;             // mm
  double heightLastCut = 0;   // cm: sum of the log lengths
  double lastTop = 0;         // mm: top diameter over bark of the last log
  double lowerDiameter = 0;   // mm: the first log's butt diameter over bark (or its mid diameter)
  double lowerHeight = 0;     // cm: where lowerDiameter was measured
  std::span<const ProfilePoint> profile;  // ascending heights; empty when the file has none
};

enum class TaperSource { Profile, Logs, SpeciesCurve };

struct StemEstimate {
  double treeHeight = 0;     // cm
  bool noTop = false;
  bool dbhCorrected = false;
  double correctedDbh = 0;   // mm, when dbhCorrected
  double topVolume = 0;      // m3 on bark: the top beyond the last cut as a cone
  double topTaper = 0;       // mm per m used for the top (0 with the species curve)
  TaperSource source = TaperSource::SpeciesCurve;
};

// Height (cm) of the species' height-diameter curve at this DBH (mm); 0 for no DBH.
double heightFromDbh(int speciesClass, double dbhMm, const KestromSettings& settings);

// The profile's diameter at a height by linear interpolation; 0 outside the profile.
double profileDiameterAt(std::span<const ProfilePoint> profile, double height);

StemEstimate estimateStem(const StemMeasurements& stem, const KestromSettings& settings);

}  // namespace quorvik
