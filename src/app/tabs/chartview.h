#pragma once
// A chart of the analysis window's tabs, drawn with QPainter: the active
// series whose view is this chart's name (and any extra series named), on
// axes scaled to them. Maps keep one metre the same on both axes; charts
// scale each axis on its own. The chart never computes a model value: it
// draws the series and turns mouse positions into axis units for the
// workspace's handlers.
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QWidget>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "layers/maplayerfiles.h"
#include "layers/series.h"

namespace quorvik {

class ChartView : public QWidget {
  Q_OBJECT

 public:
  explicit ChartView(std::string chartName, bool equalAspect, QWidget* parent = nullptr);

  // Takes the active series of `series` drawn on this chart, and `extra`
  // series drawn on it whatever their view (main-map layers shown here too).
  void setSeries(const TSeriesSet& series, const std::vector<TLayerKey>& extra = {});
  // Fixes the axis ranges; without it they follow the drawn items.
  void setRange(const QRectF& axes);
  void clearRange() { fixedRange_.reset(); }
  // A line or arrow series drawn this many metres (axis units) wide instead
  // of its usual pen; an arrow's head then has the given length and width in
  // metres (0: drawn without a head).
  void setPenWidthMetres(TLayerKey series, double metres, double headLength = 0, double headWidth = 0);
  void setAxisTitles(const QString& bottom, const QString& left);
  // The object's map image, drawn under the series where its world file
  // places it (the image is read again only when another one is loaded);
  // none when `image` is not loaded. For maps only.
  void setMapImage(const TMapImage& image);

  const std::string& chartName() const { return name_; }
  // The axis ranges drawn (x horizontal, y vertical, y growing upwards).
  QRectF axes() const { return axes_; }
  // Axis units <-> widget pixels.
  QPointF toPixel(double x, double y) const;
  QPointF toAxis(const QPointF& pixel) const;
  // The index of the item of `series` whose marker lies under `pixel`
  // (within a few pixels); -1 when none.
  int itemAt(TLayerKey series, const QPointF& pixel) const;
  // The series drawn, by name.
  const std::map<std::string, TSeries>& drawn() const { return series_; }
  // The drawn series of that layer; nothing when it is not drawn.
  const TSeries* drawnLayer(TLayerKey series) const;

 signals:
  // Mouse press and release with the position in axis units.
  void pressed(QPointF axis, QPointF pixel, Qt::MouseButton button);
  void released(QPointF axis, QPointF pixel, Qt::MouseButton button);
  void moved(QPointF axis);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutAxes();
  void layoutAxesOnce();
  QRectF plotRect() const;

  std::string name_;
  bool equalAspect_;
  std::map<std::string, TSeries> series_;
  std::vector<std::string> order_;
  struct MetrePen {
    double width = 0, headLength = 0, headWidth = 0;
  };
  std::map<std::string, MetrePen> penMetres_;
  double leftMargin_ = 56;
  std::optional<QRectF> fixedRange_;
  QRectF data_;  // the drawn items' extent
  QRectF axes_;  // the axis ranges
  QString bottomTitle_, leftTitle_;
  std::filesystem::path mapImagePath_;
  QImage mapImage_;
  QTransform mapImagePlacement_;  // image pixel -> easting, northing
};

}  // namespace quorvik
