#pragma once
// The plot view that draws a workspace's layers (TSeries) for every map and
// chart: one item group per active series, stacked in drawing order, one
// graphics item per series item. Zoom with the wheel, pan by dragging.
//
// A layer of more than a couple of thousand circles, markers or squares is
// drawn by one item (a group with one child) so that an object of 100 000
// stems draws in a fraction of a second.
//
// Scene coordinates: x = the item's x (easting on maps), scene y = minus the
// item's y, so that northing points up. Point markers, texts and arrow heads
// keep their size on screen; bubbles, squares, lines and areas are in map units.
//
// The labels of all layers (the texts of text layers, the figures of squares
// and circles, the names at arrow heads) are drawn by the view over every
// symbol, top layer first, each with a halo in a contrasting colour; a label
// that would overlap one already drawn moves a line up or down inside its
// symbol, or is left out, so that labels never pile up.
//
// A chart (a view given chart axes) draws a frame around its plot area:
// ticks, axis titles, an optional title and a legend; its axis ranges leave
// room for the markers at their ends.
//
// The view only reads the series; it never computes a value of the model.
#include <QColor>
#include <QGraphicsView>
#include <QImage>
#include <QPointF>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "layers/series.h"

class QGraphicsItemGroup;
class QGraphicsPixmapItem;
class QGraphicsScene;

namespace quorvik {

class PlotView : public QGraphicsView {
  Q_OBJECT

 public:
  // Data keys on the graphics items: the series name on a group, the item's
  // index within its series on an item.
  static constexpr int SeriesNameKey = 0;
  static constexpr int ItemIndexKey = 1;
  // Set on the one item that draws a whole large layer (its symbols are
  // found by position instead).
  static constexpr int BatchKey = 2;

  explicit PlotView(QWidget* parent = nullptr);

  // The frame of a chart: titles and the axis ranges it shows at least
  // (NaN: from the drawn items alone).
  static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct ChartAxes {
    QString bottomTitle, leftTitle;
    double xMin = nan, xMax = nan, yMin = nan, yMax = nan;
    double yStep = 0;  // tick step of the vertical axis; 0: a round step
    QString title;     // above the plot area; lines split at line breaks
    QColor titleColour = Qt::black;
    QColor titleOutline;  // invalid: a halo chosen for the title's colour
    int titlePointSize = 0;  // 0: the view's font
    // A series drawn against its own axis on the right, from 0 to
    // `rightMaximum` (shares in percent beside figures of another unit).
    std::optional<TLayerKey> rightSeries;
    QString rightTitle;
    double rightMaximum = 100;
  };
  struct LegendEntry {
    enum class Shape { Dot, Arrow, Band };
    Shape shape = Shape::Dot;
    QColor colour;
    QString text;
  };
  // Turns the view into a chart with this frame (and keeps it one).
  void setChartAxes(const ChartAxes& axes);
  void setLegend(const std::vector<LegendEntry>& legend);
  bool isChart() const { return chart_; }
  const ChartAxes& chartAxes() const { return axes_; }
  const std::vector<LegendEntry>& legend() const { return legend_; }
  // The plot area in viewport pixels: the whole viewport for a map.
  QRectF plotRect() const;
  // The label texts drawn at the last paint, in drawing order, with their
  // rectangles in viewport pixels.
  struct DrawnLabel {
    QString series;
    QString text;
    QRectF rect;
  };
  const std::vector<DrawnLabel>& drawnLabels() const { return drawnLabels_; }

  // Which series the view draws: those whose view is `view` ("" the main map).
  void setView(const std::string& view) { view_ = view; }
  // Maps keep metres equal on both axes; charts stretch to the view.
  void setKeepAspect(bool keep) { keepAspect_ = keep; }
  // Replaces every drawn layer by the active series of `series`.
  void setSeries(const TSeriesSet& series);
  // An image drawn under every layer; `pixelToMap` maps its pixels to map
  // positions (easting, northing). A null image removes it.
  void setBackgroundImage(const QImage& image, const QTransform& pixelToMap);
  bool hasBackgroundImage() const { return background_ != nullptr; }
  // Labels of squares and circles are drawn (by the symbols themselves) once
  // a symbol is at least this many pixels wide on screen.
  static constexpr double labelMinimumPixels = 18;
  // Whether the labels of the named layer are drawn at the present zoom.
  bool labelsVisible(const QString& seriesName) const;
  // Shows all drawn layers; the view keeps fitting them as it is resized
  // until the user zooms or pans.
  void fitToContents();

  // The groups in drawing order (bottom first).
  const std::vector<QGraphicsItemGroup*>& layers() const { return layers_; }
  // The group of the named series; null when it is not drawn.
  QGraphicsItemGroup* layer(const QString& seriesName) const;
  // The rectangle of everything drawn, in scene coordinates.
  QRectF contentsRect() const { return contents_; }

  // The layers whose items take clicks: a click goes to the topmost item
  // under the pointer of a layer `takes` accepts, through whatever other
  // layers are drawn above it. Without a rule, the topmost item of any layer.
  void setClickableLayers(std::function<bool(const QString& seriesName)> takes) { clickable_ = std::move(takes); }

  // Map position (x, y) -> scene position.
  static QPointF toScene(double x, double y) { return {x, -y}; }

 signals:
  // The pointer is over map position (easting, northing).
  void pointerMoved(double easting, double northing);
  // A click (press and release without dragging) on item `index` of the
  // named series (the topmost one under the pointer of a layer that takes
  // clicks), or on nothing (index -1).
  void itemClicked(const QString& seriesName, int index, Qt::MouseButton button);

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void drawBackground(QPainter* painter, const QRectF& rect) override;
  void drawForeground(QPainter* painter, const QRectF& rect) override;

 private:
  void applyFit();
  void applyChartFit();
  void drawLabels(QPainter& painter);
  void drawChartFrame(QPainter& painter);
  // The legend's rows for the viewport's width: entries per row.
  std::vector<std::vector<int>> legendRows(double width) const;
  double legendHeight(double width) const;
  // The ranges the chart shows (x, y up) from the viewport.
  QRectF visibleAxes() const;

  QGraphicsScene* scene_;
  std::string view_;
  std::vector<QGraphicsItemGroup*> layers_;
  // Per layer whose squares or circles draw their labels: its name and the
  // symbols' largest size, map units.
  struct LabelGroup {
    QString series;
    double size;
  };
  std::vector<LabelGroup> labelGroups_;
  // The drawn layers by series name, with what they were drawn from.
  // A label of a layer: its text at a scene position; `size` is the side of
  // the square or the diameter of the circle it names (map units), 0 for
  // free text, -1 for a name beside an arrow's head.
  struct LabelSpot {
    QPointF at;
    double size = 0;
    QString text;
    QRgb colour = 0;  // the colour of free text and names
  };
  struct DrawnLayer {
    QGraphicsItemGroup* group = nullptr;
    std::uint64_t fingerprint = 0;
    QRectF bounds;
    bool hasBounds = false;
    double symbolSize = 0;
    std::vector<LabelSpot> labels;
  };
  std::map<std::string, DrawnLayer> drawn_;
  QGraphicsPixmapItem* background_ = nullptr;
  QImage backgroundImage_;
  QTransform backgroundPlacement_;
  QPoint pressPos_;
  QRectF contents_;
  bool autoFit_ = true;
  bool keepAspect_ = true;
  std::function<bool(const QString&)> clickable_;
  // The chart frame.
  bool chart_ = false;
  ChartAxes axes_;
  std::vector<LegendEntry> legend_;
  QRectF dataBounds_;  // the drawn items' extent in scene coordinates, unpadded
  bool hasData_ = false;
  double rightScale_ = 1;  // left-axis units per right-axis unit
  double marginLeft_ = 0, marginTop_ = 0, marginRight_ = 0, marginBottom_ = 0;
  std::vector<DrawnLabel> drawnLabels_;
};

}  // namespace quorvik
