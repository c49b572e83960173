#pragma once
// The plot view that draws a workspace's layers (TSeries) for every map and
// chart: one item group per active series, stacked in drawing order, one
// graphics item per series item. Zoom with the wheel, pan by dragging.
//
// Scene coordinates: x = the item's x (easting on maps), scene y = minus the
// item's y, so that northing points up. Point markers, texts and arrow heads
// keep their size on screen; bubbles, squares, lines and areas are in map units.
//
// The view only reads the series; it never computes a value of the model.
#include <QGraphicsView>
#include <QPointF>
#include <vector>

#include "layers/series.h"

class QGraphicsItemGroup;
class QGraphicsScene;

namespace quorvik {

class PlotView : public QGraphicsView {
  Q_OBJECT

 public:
  // Data keys on the graphics items: the series name on a group, the item's
  // index within its series on an item.
  static constexpr int SeriesNameKey = 0;
  static constexpr int ItemIndexKey = 1;

  explicit PlotView(QWidget* parent = nullptr);

  // Replaces every drawn layer by the active series of `series`.
  void setSeries(const TSeriesSet& series);
  // Shows all drawn layers; the view keeps fitting them as it is resized
  // until the user zooms or pans.
  void fitToContents();

  // The groups in drawing order (bottom first).
  const std::vector<QGraphicsItemGroup*>& layers() const { return layers_; }
  // The group of the named series; null when it is not drawn.
  QGraphicsItemGroup* layer(const QString& seriesName) const;
  // The rectangle of everything drawn, in scene coordinates.
  QRectF contentsRect() const { return contents_; }

  // Map position (x, y) -> scene position.
  static QPointF toScene(double x, double y) { return {x, -y}; }

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyFit();

  QGraphicsScene* scene_;
  std::vector<QGraphicsItemGroup*> layers_;
  QRectF contents_;
  bool autoFit_ = true;
};

}  // namespace quorvik
