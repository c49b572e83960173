#pragma once
// Map and chart layers as data: every layer a stage fills (the grid squares,
// the calculation areas, the stems, the strip roads, the charts) is a TSeries.
// Renderers (the desktop plot view, the SVG writer) only draw them.
#include <map>
#include <string>
#include <vector>

#include "harvest/species.h"
#include "layers/layerid.h"

namespace quorvik {

// Point: a marker of fixed size; Bubble: a circle of radius x2 (metres);
// Square: a square of side x2 centred on the position; Line and Arrow: from
// (x, y) to (x2, y2); Area: a chart band, each item filling the stretch from
// the previous item down to y = 0 in its own colour; Text: the label at the position.
enum class SeriesKind { Point, Bubble, Square, Line, Arrow, Area, Text };

struct TSeriesItem {
  // Map positions are metres: x = easting (horizontal), y = northing.
  double x = 0, y = 0;
  // Second position (line end, arrow head) or, for bubbles and squares, the radius or side.
  double x2 = 0, y2 = 0;
  RGB colour;
  std::string label;
};

struct TSeries {
  TLayerKey key;      // which layer it is
  std::string name;   // the layer's name (layerName of key): "serArealrutor", "SerPrognos", ...
  std::string title;  // legend text
  SeriesKind kind = SeriesKind::Point;
  std::vector<TSeriesItem> items;
  bool active = false;
  int order = 0;  // drawing order: lower first; set from the layer's name when created
  // Where the series is drawn: "" the main map; otherwise the chart's name
  // ("chartKranPos", ...). Main-map renderers draw only the main map's series.
  std::string view;
  // Whether the items' labels are drawn on the map (otherwise they are only
  // shown on demand), and whether the symbols are drawn see-through.
  bool labelsShown = true;
  bool translucent = false;
  // False for a series that only makes its map span its items (the corners
  // of the map image): renderers count it in the extent and draw nothing.
  bool drawn = true;
  void clear() { items.clear(); }
};

// The workspace's layers.
class TSeriesSet {
 public:
  // The layer's series, created empty (inactive, kind Point, drawing order
  // by its layer) on first use.
  TSeries& operator[](TLayerKey key);
  const TSeries* find(TLayerKey key) const;
  // Series in drawing order (by order, then name).
  std::vector<const TSeries*> inOrder() const;

 private:
  // Kept by name: the drawing order's ties go by name.
  std::map<std::string, TSeries> series_;
};

// Drawing order of the main map's layers: area squares at the bottom, then
// calculation areas, stems, strip roads, machine positions, arrows and texts.
int defaultDrawingOrder(Layer layer);
// The legend text of a main-map layer in the installation's language; the
// layer's name for the others.
std::string defaultTitle(TLayerKey key);

}  // namespace quorvik
