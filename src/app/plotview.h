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
// The view only reads the series; it never computes a value of the model.
#include <QGraphicsView>
#include <QImage>
#include <QPointF>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <map>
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

 private:
  void applyFit();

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
  struct DrawnLayer {
    QGraphicsItemGroup* group = nullptr;
    std::uint64_t fingerprint = 0;
    QRectF bounds;
    bool hasBounds = false;
    double symbolSize = 0;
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
};

}  // namespace quorvik
