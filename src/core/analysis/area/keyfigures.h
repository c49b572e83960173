#pragma once
// The key figures of the whole object: totals over the area grid (share,
// stems, basal area, volume, top diameters) and their texts in the unit the
// user chose.
#include <cstdint>
#include <string>

#include "analysis/area/areagrid.h"
#include "analysis/controls.h"

namespace quorvik {

// The figure the map and the key figures show; one radio group of controls.
enum class TFigureUnit { St, StHa, Vol, VolHa, M2Ha, OH, SistaKap };

// The checked unit radio button (basal area per hectare when none is checked).
TFigureUnit figureUnit(const TChildControls& controls);

// The localised text of the first volume unit ("m3fub", "m3sub", "m3").
std::string firstVolumeUnit();

// Whether volumes are taken under bark (ComboVolEnhet shows the language's
// first unit, "m3fub"/"m3sub"/"m3") rather than as gross volume (m3sk).
bool volumeUnderBark(const TChildControls& controls);

// Sums over squares.
struct TGridTotals {
  double share = 0;  // sum of the area shares
  std::int64_t stems = 0;
  double gy = 0;      // basal area, m2
  double volume = 0;  // m3 in the chosen unit
  std::int64_t sistaKap = 0;  // sum of the top diameters at the last cut, mm

  void add(const TypeDefs::TGridData& square, bool underBark);
};

// The key figures of the whole object from the grid: the harvested area
// (totAreal, ha to 0.01, and its label lblAreal, "1.69 ha") and the total
// removal in the chosen unit (lblUttag; per-hectare figures need an area and
// otherwise leave it as it was), each square of the grid's square area.
void updateKeyFigures(const TAreaGrid& grid, const TChildControls& controls, double& totAreal, std::string& lblAreal,
                      std::string& lblUttag);

}  // namespace quorvik
