#pragma once
// The removal description of the calculation areas: what was harvested, by
// species and 20-mm diameter class, and split by the boom angle at felling
// into what was cut in the strip road and what was cut between the roads.
#include <string>
#include <string_view>
#include <vector>

#include "analysis/area/areagrid.h"
#include "analysis/calcareas/calcareas.h"
#include "harvest/typedefs.h"
#include "settings/tinst.h"

namespace quorvik::removal {

// The strip-road window of a machine's boom angles, degrees: lo <= a <= hi.
// Komatsu and EcoLog heads sit off the machine's axis: half-width 26, the
// window shifted 2 degrees (-28..24); every other machine -32..32.
struct BoomWindow {
  int halfWidth;
  int lo, hi;
};
BoomWindow boomWindow(std::string_view manufacturer);

// A boom angle in whole degrees as -179..180 (350 is -10).
int signedBoomAngle(int degrees);

// The boom-angle bands of one stem.
struct BoomBands {
  bool road = false;       // band 0: inside the window and |a| <= 20 (the strip road itself)
  bool window = false;     // band 1: inside the window
  bool between = false;    // band 2: outside the window and |a| >= 40 (between the strip roads)
  bool outside = false;    // band 3: outside the window
  bool beyond60 = false;   // |a| > 60, inside or outside the window
};
BoomBands boomBands(int degrees, const BoomWindow& w);

// The 20-mm diameter class of a DBH in mm: 0..30, every stem of 600 mm and more in 30.
int dbhClass(int dbh);

// What the removal description reads besides the calculation areas and the stems.
struct TRemovalInputs {
  const TypeDefs::TInst& rules;
  const TAreaGrid& grid;           // the area grid the calculation areas were formed on, with its placement
  bool craneCoordinates;           // the stems are binned by their crane positions
  int lastReady;                   // last stem whose crane position is computed
  bool kranvinkel;                 // the object has boom angles
  std::string_view manufacturer;   // the machine's maker: its boom window
  double lat;                      // the object's latitude, for the temperature sum
};

// The strip-road labels of the boom window, written when the object has boom angles.
struct TBoomWindowLabels {
  bool set = false;
  std::string halfWidth;  // the boom-angle edit's value (LblEdKranvSvTrsl)
  std::string window;     // "(Inom ... grader.)"
  std::string roadAngles; // "Kranvinklar för stickväg: ..."
  int roadAnglesWidth = 0;
};

// The removal of every calculation area and of the summary area (the last
// cluster's first area); sets every positioned stem's cluster and calculation
// area. Returns the boom window's labels.
TBoomWindowLabels DescribeRemoval(const TRemovalInputs& in, std::vector<TypeDefs::TCluster>& clusters,
                                  std::vector<TypeDefs::TStem>& stems);

}  // namespace quorvik::removal
