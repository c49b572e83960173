#pragma once
// The analysis rules read from the settings document: stem-count minimums,
// the logging forms with the stand limits that identify them, and the
// thinning templates. One instance for the program.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TypeDefs {

// One dominant-height interval of a thinning template.
struct TOHIntervall {
  std::uint8_t minOH = 0;  // the interval starts at this dominant height, m
  // per curve: colour (R + 256 G + 65536 B), a, c, k, n of a*OH^n + c + k*ln(OH)
  std::vector<std::array<double, 5>> funkFargArr;
  // per grade colour: minimum thinning grade (%), colour
  std::vector<std::array<int, 2>> gStyrkaFargArr;
  bool operator==(const TOHIntervall&) const = default;
};

// The part of a template for one dominant species (and minimum site index).
struct TTrslGMall {
  std::string domTrsl;   // dominant species class ID; empty = any
  std::uint8_t H100 = 0; // lowest site index the part applies to; 0 = any
  std::vector<std::pair<int, int>> maxOHArr;  // (StemCountGreaterThan, MaximumDominantHeight)
  std::vector<TOHIntervall> OHIntervallArr;
  bool operator==(const TTrslGMall&) const = default;
};

// One thinning schedule and the logging forms it applies to.
struct TGMall {
  std::vector<std::string> loggingFormIDArr;
  std::vector<TTrslGMall> trslGMallArr;
  bool operator==(const TGMall&) const = default;
};

// Positions of the twelve limits of a logging form in loggingFormCondArr.
enum TLoggingFormLimit : int {
  lfMinTemperatureSum, lfMaxTemperatureSum, lfMinMeanStemVolumeSub, lfMaxMeanStemVolumeSub,
  lfMinVolumeSubPerHectare, lfMaxVolumeSubPerHectare, lfMinBasalArea, lfMaxBasalArea,
  lfMinDominantHeight, lfMaxDominantHeight, lfThinningQuotient, lfStripRoadWidth
};

struct TInst {
  int minOHStemCount = 50;
  int minPrognosisStemCount = 100;
  bool ignoreLoggingForm = false;
  // per logging form: LoggingFormID, ForestandClass, ForestandCode, "True"/"False" (thinning prognosis)
  std::vector<std::array<std::string, 4>> loggingFormArr;
  // per logging form: the twelve limits (TLoggingFormLimit order), -1 = not given
  std::vector<std::array<double, 12>> loggingFormCondArr;
  double defaultGKvot = 0.81;
  bool gMallGy = true;
  bool gStyrkaGy = true;
  std::string gMallID;
  std::vector<TGMall> gMallArr;
  bool operator==(const TInst&) const = default;
};

}  // namespace TypeDefs
