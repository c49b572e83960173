#pragma once
// The identities of the map and chart layers. Every layer a stage fills is
// addressed by a Layer (a numbered one, such as an object boundary, by a
// Layer and its number), so that a layer the program does not know cannot
// be named at all. The name a layer is written out and shown by (in the SVG
// map, the report page, the window's chart clicks) comes from one table,
// layerName.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvik {

enum class Layer : std::uint8_t {
  // The main map.
  serArealrutor,           // the area grid's squares
  SerFaktiskaSiffror,      // actual figure per square
  SerUtjamnadeSiffror,     // smoothed figure per square
  serBerUnderlag,          // the running removal's squares
  SerPrognos,              // the calculation areas
  SerPrognosText,
  SerSI,                   // site index per square
  SerRutaSIText,
  SerSIText,
  SerGmall,                // the template verdict per area
  SerGmallText,
  SerGallringsstyrka,      // the thinning grade per area
  SerGallringsstyrkaText,
  SerLaser,                // the laser cells of the shown areas
  SerValdaYtor,            // the picked calculation areas
  serArealTransp,          // help circles around the stems
  serAreal,                // the stems
  SerHansyn,               // the stem-code letters
  serMachinePos,           // machine positions
  serMachineDir,           // machine bearing arrows
  serStickvagar,           // the strip roads found
  serManuellaStickvagar,   // the strip roads walked with a GPS
  serObjektsgrans,         // numbered: the object boundaries read from a shapefile
  serCorner,               // the map image's corners on the main map ...
  // The strip-road chart.
  SerCornerSv,             // ... on the strip-road chart
  serAvverknPosSv,
  serGrupper,
  SerExtraGrupper,
  SerSnapGrupper,
  SerSnap,
  SerRutt,
  SerTathetGy,
  SerTathetSt,
  SerTathetGyTGLBerYta,
  SerTathetStTGLBerYta,
  // The machine-direction view and the crane chart.
  serCorner2,              // ... on the machine-direction view
  chartKranPosCircles,
  chartKranPosArrows,
  // The selection chart.
  serUrvalAvverkade,
  serKranvinkelGranser,
  // The function charts.
  serVolymFunk,
  serVolymPunkter,
  SerVolymUrsprung,
  SerHojdFunk,
  SerHojdPunkter,
  SerHojdUrsprung,
  // The key-figure panel's charts.
  SerDbhFordeln,           // numbered by species class 1..5
  SerDbhUttProc,
  ChartGmallBand,          // numbered: the template chart's bands
  ChartGmallPoints,
  ChartGmallArrows,
};

// A layer and, for a numbered layer, its number.
struct TLayerKey {
  Layer layer = Layer::serArealrutor;
  int number = 0;
  constexpr TLayerKey() = default;
  constexpr TLayerKey(Layer l) : layer(l) {}  // NOLINT: a layer is its own key
  constexpr TLayerKey(Layer l, int n) : layer(l), number(n) {}
  friend constexpr bool operator==(TLayerKey, TLayerKey) = default;
};

// Whether the layer is one of a numbered family.
bool isNumbered(Layer layer);
// The name the layer is written out and shown by: "serAreal", and for a
// numbered one its family's name and number ("serObjektsgrans0").
std::string layerName(TLayerKey key);
// The layer of a name given from outside (an option, a clicked chart
// series); nothing for a name that is no layer's.
std::optional<TLayerKey> layerOfName(std::string_view name);

// The numbered layers.
inline TLayerKey boundaryLayer(int index) { return {Layer::serObjektsgrans, index}; }
inline TLayerKey dbhLayer(int speciesClass) { return {Layer::SerDbhFordeln, speciesClass}; }
inline TLayerKey templateBandLayer(int band) { return {Layer::ChartGmallBand, band}; }

}  // namespace quorvik
