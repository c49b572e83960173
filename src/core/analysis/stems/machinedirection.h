#pragma once
// Machine direction from the machine's movement, where each tree stood (the
// crane tip), the stem layers at the chosen positions, and the two views of
// one stem: the machine-direction map and the crane view.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/controls.h"
#include "harvest/typedefs.h"
#include "layers/series.h"
#include "layers/stringgrid.h"

namespace quorvik {

// The arrows of the machine-direction map: the drive from the previous
// machine point, the stem number, the heading and the boom.
inline constexpr Layer serMachineDir = Layer::serMachineDir;
// The crane chart chartKranPos: its circles (reach, machine, crane tip) and
// its arrows (heading, boom), in its own axes around the machine.
inline constexpr Layer serKranPosCircles = Layer::chartKranPosCircles;
inline constexpr Layer serKranPosArrows = Layer::chartKranPosArrows;

// A new working spot starts when a stem's machine position lies more than
// this from any machine position of the current spot, m.
inline constexpr int workingSpotRadius = 10;

// Date ("2023-05-04") and time ("10:15:30") of a stem's HarvestDate text.
struct THarvestTime {
  std::string date;
  std::string time;
};

// HarvestDate read as year-month-day hours:minutes:seconds (a "T" counts as
// a blank). When the text ends in a zone offset ("+02:00"), the hour digit
// before its colon is added as hours, as the machines' local time. A text
// without an offset is shown as it is; a text too short or not a date-time
// gives its first ten characters as the date and the rest as the time.
THarvestTime harvestDateTime(std::string_view harvDate);

// One working spot: the distinct machine positions (whole metres) of the
// stems the machine felled standing at one place. A stem whose machine
// position lies more than `radius` (workingSpotRadius) metres from any position of the spot
// starts the next spot, so every position of a spot lies within `radius` of
// every other. The machine direction and the position quality both split the
// machine's track into spots this way.
class TWorkingSpot {
 public:
  static constexpr std::int64_t radius = workingSpotRadius;
  // Whether a stem at (x northing, y easting) starts the next spot.
  bool leftBy(int x, int y) const;
  void add(int x, int y);
  void clear() { positions_.clear(); }
  bool empty() const { return positions_.empty(); }

 private:
  // Whole-metre positions keep this short however many stems the machine
  // fells standing at one place.
  std::vector<std::pair<int, int>> positions_;
};

// What the machine-direction stage keeps between documents and between the
// views' redraws.
struct TMachineDirectionState {
  // The working spots: stem indices of the current spot, and of the previous
  // spot that waits for the next one to be given its heading. Both carry over
  // from one document to the next.
  std::vector<int> stemDirList;
  std::vector<int> secondaryList;
  int lastDir = 0;          // last computed heading, degrees
  bool lastDirUsed = true;  // no computed heading to carry forward: use the recorded one
  // The tables of the two views: the selected stem, its machine position and its crane tip.
  TStringGrid sgStamInfo;
  TStringGrid sgMaskinKoord;
  TStringGrid sgStamKoord;
  // The crane chart's axes, metres: left axis northing, bottom axis easting.
  double chartKranPosLeftMin = 0, chartKranPosLeftMax = 0;
  double chartKranPosBottomMin = 0, chartKranPosBottomMax = 0;
};

// The stems' extent at the chosen positions: X northing, Y easting, m.
struct TStemExtentRef {
  int& minX;
  int& maxX;
  int& minY;
  int& maxY;
};

// What the headings and crane positions read from, and write to, the rest of the object.
struct TCranePositionInputs {
  std::vector<TypeDefs::TStem>& stems;  // each stem's heading and crane tip are written
  std::vector<int>& newCoords;          // the stems the area grid still has to bin
  int firstCoordsIndex;                 // first stem positioned by the current document; -1 none
  bool craneCoordinates;                // the stems are binned by their crane positions
  int& lastReady;                       // last stem whose crane position is computed
  TStemExtentRef extent;                // grows with the crane tips when they are the positions
};

// Headings for the stems positioned by the current document (its entries of newCoords).
void estimateMachineDirection(TMachineDirectionState& state, const TCranePositionInputs& in);
// Gives the last working spots a heading (last document of an opening).
void finishMachineDirection(TMachineDirectionState& state, const TCranePositionInputs& in);
// Where the tree of stem `index` stood: the crane tip from the machine
// position, the heading and the boom; marks the stem as the last one ready.
void cranePosition(const TCranePositionInputs& in, int index);
// The crane tip of one stem from its machine position, computed heading and
// boom; without a boom extension the tip is the machine position.
void placeCraneTip(TypeDefs::TStemCoord& c);

// The stem layer (serAreal), the help circles (serArealTransp, radius
// `helpCircleRadius`) and the machine points (serMachinePos) at the chosen
// positions; the extent is recomputed from them. With crane coordinates only
// the stems up to lastReady are drawn.
void drawStemLayers(const std::vector<TypeDefs::TStem>& stems, TSeriesSet& series, bool craneCoordinates,
                    int lastReady, double helpCircleRadius, TStemExtentRef extent);
// The machine-point selectors' maxima := number of machine points - 1.
void setMachinePosMaxima(TSeriesSet& series, TChildControls& controls);
// The machine-direction map ("Karta med kranposition") at the selector's
// machine point: its arrows and the stem table. volEnhetStr is the object's
// volume unit ("(m3sk)" names the solid-volume rows).
void drawMachineDirectionMap(TMachineDirectionState& state, const std::vector<TypeDefs::TStem>& stems,
                             TSeriesSet& series, TChildControls& controls, const std::string& volEnhetStr);
// The crane view ("Kranposition") of the selected stem: its chart and its two tables.
void drawCraneView(TMachineDirectionState& state, const std::vector<TypeDefs::TStem>& stems, TSeriesSet& series,
                   TChildControls& controls);
// Enter in the crane view's machine table with the text of its stem-number
// cell: selects that stem (true) unless the number is not a stem's or the
// view follows the last stem; otherwise the cell gets the selected number back.
bool selectCraneViewStem(TMachineDirectionState& state, std::size_t stemCount, TChildControls& controls,
                         const std::string& text);

}  // namespace quorvik
