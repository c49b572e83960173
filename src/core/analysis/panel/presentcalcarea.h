#pragma once
// The key-figure panel of a calculation area ("Vald yta"): what was removed,
// or what remains after the thinning, per species and per hectare, for one
// calculation area picked on the map, for several picked together, or for
// all of them; with the thinning grade and quotient, the strip-road
// indicators, one figure in the map's unit, the table of the panel (or the
// retention objects instead) and the diameter distribution chart.
//
// The panel only reads the calculation areas; nothing here changes them.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/area/areagrid.h"
#include "analysis/calcareas/calcareas.h"
#include "analysis/controls.h"
#include "harvest/species.h"
#include "layers/series.h"
#include "settings/tinst.h"

namespace quorvik {

// The panel's table: 7 columns (row labels, all species, species 1..5) by 12
// rows, addressed [column][row]. Rows 2, 4, 6, 8 and 10 stay blank unless a
// by-function or share row is shown there.
using TKeyFigureTable = std::array<std::array<std::string, 12>, 7>;
inline constexpr int keyTableColumns = 7, keyTableRows = 12;
// The plotted diameter classes of the chart: 20-mm classes 0..20.
inline constexpr int dbhChartClasses = 21;

// Everything one refresh of the panel shows. Sums by species s (0 all
// species, 1 pine, 2 spruce, 3 birch, 4 contorta, 5 other broadleaf).
struct TKeyFigurePanel {
  // What is shown: cluster and area index (the summary cluster with area 0
  // stands for all calculation areas) and the calculation areas taken in.
  int r = -1, q = -1;
  bool all = false;
  bool weighed = false;  // several areas weighed together (else one area's own figures)
  bool removal = true;   // the removal is shown (else the remaining stand)
  std::vector<std::pair<int, int>> included;

  // The figures. A = area (ha); BAu removed basal area (m2); E basal area
  // (m2/ha; a total while the removal is shown before it is divided); G
  // stems, I volume in the chosen unit (totals); L DGV (mm); N HGV (m);
  // F stems by function (remaining stand). -1 where nothing is known.
  double A = 0;
  std::array<double, 6> BAu{}, E{}, G{}, I{}, L{}, N{}, F{};
  double B = 0;               // basal area before the thinning, m2/ha
  double quotient = 0;        // thinning quotient of several areas weighed together; 0 for one area
  double dominantHeight = 0;  // m
  long long grade = 0;        // thinning grade, %

  // The texts of the panel.
  std::string GBValdPrognos;    // the panel's caption
  std::string LblPrognosBeskr;  // area, dominant height, DGV, HGV and species mix
  std::string LblPrognosBeskr2; // status: grade and quotient, or why there is no prognosis
  std::string LblPrognosBeskr3; // the strip-road indicators
  RGB LblPrognosBeskr3Colour{255, 255, 255};
  std::string LblPrognosText;   // the one figure in the map's unit
  RGB LblPrognosTextColour{255, 255, 255};
  std::string LblEdAlder;       // the shown area's age; empty when several are weighed together

  // The table strings.
  TKeyFigureTable prognosArr;       // values
  TKeyFigureTable prognosAndelArr;  // species shares in percent
  std::array<std::array<std::string, 2>, 7> stamantalFunktionArr;  // rows 6 and 8 by function
  TKeyFigureTable hansynArr;        // retention objects, counts
  TKeyFigureTable hansynHaArr;      // retention objects per hectare of the harvested area

  // The diameter distribution: the plotted quantity per species 1..5 and
  // class 0..20 (x = 2 class + 1 cm), the removal shares in percent of one
  // area with a prognosis (x = 2 class), and the left axis title.
  std::array<std::array<double, dbhChartClasses>, 6> dbhValues{};
  std::vector<double> dbhRemovalShares;
  std::string dbhAxisTitle;
};

// The series of the diameter distribution chart (view "ChartDbhFordeln"):
// one per species 1..5 (dbhLayer), then the removal shares.
inline constexpr const char* dbhChartView = "ChartDbhFordeln";
inline constexpr Layer dbhRemovalShareSeries = Layer::SerDbhUttProc;

// The map-handling help text (LblKarthantering): left click picks one
// calculation area, right click several.
std::string mapHandlingHelpText();
// The legend under the retention table (LblLegendHansyn): what its rows
// count and, per hectare, of which area.
std::string retentionLegendText(bool perHectare);

// What the panel keeps: the area shown last, what it shows, its grid and
// the state of the table's check boxes.
struct TKeyFigureState {
  // The area shown last: cluster (RBUttag's tag) and area (RBKvar's tag); -1 when none.
  int RBUttagTag = -1, RBKvarTag = -1;
  TKeyFigurePanel keyPanel;         // what the panel shows
  TKeyFigureTable SGNyckeltalTrsl;  // the panel's grid, [column][row]
  bool CBStamantalFunktionEnabled = true;
  bool CBHansynTabellHaVisible = false;
  bool LblLegendHansynVisible = false;
  bool CBTrslAndelVisible = true;
};

// What the panel reads of the object.
struct TKeyFigureInputs {
  const std::vector<TypeDefs::TCluster>& clusters;  // the summary cluster last
  const TAreaGrid& grid;
  int currentCluster, currentSubCluster;  // the calculation area of the current stem's square
  bool kranvinkel;                        // the stems carry boom angles
  const TypeDefs::TInst& rules;
  const std::array<std::array<int, 8>, 6>& hansynStArr;  // stem-code counts by species class and category
  double totAreal;                                       // harvested area, ha
};

// The panel for calculation area q of cluster r (the summary cluster with
// q = 0: all calculation areas), the areas `picked` on the map and the
// controls `c`; nothing of the object changes.
TKeyFigurePanel keyFigurePanel(const TKeyFigureInputs& in, int r, int q,
                               const std::vector<std::pair<int, int>>& picked, const TChildControls& c);
// The layers of a shown panel: the squares of its areas (SerValdaYtor), their
// laser cells (SerLaser) and the diameter distribution chart; the squares
// where the inputs' grid lies.
void drawKeyFigureLayers(const TKeyFigurePanel& keyPanel, const TKeyFigureInputs& in,
                         const std::vector<TypeDefs::TFsGridData>& laserGrid, TSeriesSet& series);
// Fills the panel's grid from its strings and the three table check boxes
// (CBHansynTabell, CBTrslAndel, CBHansynTabellHa).
void fillKeyFigureTable(TKeyFigureState& state, TChildControls& controls);
// The calculation area a map marker's label ("3.0002") names, when it is a
// described area with area.
std::optional<std::pair<int, int>> calcAreaOfLabel(const std::string& label,
                                                   const std::vector<TypeDefs::TCluster>& clusters);
// Whether a click on an item of the layer picks the calculation area
// its label names: the calculation areas' squares (SerPrognos), their site
// index (SerSI), template (SerGmall) and thinning grade (SerGallringsstyrka),
// and the template chart's arrows. The selected-areas squares, stems and
// texts drawn above them take no such click.
bool takesCalcAreaClicks(TLayerKey series);
// The described calculation areas with area (the summary cluster last is not counted).
int describedCalcAreaCount(const std::vector<TypeDefs::TCluster>& clusters);
// Whether (r, q) is still a described calculation area with area, outside the summary cluster.
bool calcAreaStillShown(const std::vector<TypeDefs::TCluster>& clusters, int r, int q);
// Whether (r, q) indexes a calculation area of the clusters.
bool calcAreaExists(const std::vector<TypeDefs::TCluster>& clusters, int r, int q);

}  // namespace quorvik
