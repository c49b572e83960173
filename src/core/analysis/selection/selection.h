#pragma once
// The harvested-tree selection of the follow-up tab: picks out the stems
// felled in the strip road (by crane angle, by fuel adaptation or by both),
// summarises the pick by DBH class, and compares species by species the stand
// before the harvest, the harvest and the stand after it as inventoried.
#include <array>
#include <string>
#include <vector>

#include "analysis/controls.h"
#include "analysis/functions/classfunctions.h"
#include "layers/series.h"
#include "common/textgrid.h"
#include "harvest/typedefs.h"
#include "layers/inventorytypes.h"

namespace quorvik {

// The stage's state.
struct TSelectionState {
  TTextGrid SgUrvalAvverkade;   // the selection's totals: column 1
  TTextGrid sgSammanstallning;  // the comparison table: titles, total, five species
  TClassSums sums;              // the selected stems by DBH class
  int fuelAdapted = 0;          // F: stems with fuel adaptation above 1
  int selectedFuelAdapted = 0;  // S: selected stems with selection value above 1
  double totalVolume = 0;       // T: every stem
  bool lblEdErsBerArealEnabled = false;
  // What the comparison table was built from: [block H, P, A, B][slot 0..6][quantity 0..5].
  std::array<std::array<std::array<double, 6>, 7>, 4> tableSums{};
  double area = 0;  // q of the last table
};

// Whether `volEnhetStr` is the localised under-bark unit text.
bool volumeIsUnderBark(const std::string& volEnhetStr);

// The selection pass: writes every stem's `passed`, the selection chart and
// limit lines, the class rows of the harvested-stem table and the totals;
// builds the class functions when they are empty.
void selectHarvestedTrees(TSelectionState& s, const TSelectionControls& c, std::vector<TypeDefs::TStem>& stems,
                          TFunctionsState& functions, TSeriesSet& series, const std::string& volEnhetStr);

// The comparison table. Returns false, leaving the table as it was, when the
// replacement area is needed and is not a number.
bool updateSummaryTable(TSelectionState& s, const TSelectionControls& c, const std::vector<TypeDefs::TStem>& stems,
                        const std::vector<TypeDefs::TInvTrad>& trees, const std::vector<TypeDefs::TInvTrsl>& species,
                        double totAreal, const std::string& volEnhetStr);

// What the replacement-area box shows: the calculated area while the
// calculated area is used (empty while there is none), else the area typed.
std::string replacementAreaText(const TSelectionControls& c, double totAreal);

// The selection value of one stem under the rule `c` at crane angle `angle` (already within -180..180).
int selectionValue(const TSelectionControls& c, int bioAdapt, int angle);

}  // namespace quorvik
