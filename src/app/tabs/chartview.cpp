/*
 * Draws the series of one named view as a chart. setSeries picks the active series that belong to
 * the view and measures their extent. layoutAxes turns that extent, or a fixed range, into axes_,
 * with padding, an equal aspect when asked, and a left margin wide enough for the tick values.
 * paintEvent maps axis units to pixels through plotRect and axes_. It draws an optional placed map
 * image, then the ticks and titles, then each series by its kind, and last the haloed labels,
 * which avoid one another. Mouse events are turned back into axis units and emitted as signals.
 */
#include "chartview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "common/numtext.h"
#include "axisticks.h"
#include "halotext.h"
#include "qtext.h"

namespace quorvik {

namespace {

// Pixel margins around the plot; the left margin is computed in layoutAxes.
constexpr double bottomMargin = 38, topMargin = 10, rightMargin = 12;
constexpr double markerRadius = 3.5;
// An item counts as hit in itemAt when its point lies within this many pixels.
constexpr double hitRadius = 7;
constexpr double arrowHeadLength = 10, arrowHeadHalfWidth = 4;

QColor colourOf(const TSeriesItem& it) { return QColor(it.colour.r, it.colour.g, it.colour.b); }

// Fills a triangle whose tip is at `to` and whose base lies headLength back along the line and is
// headWidth wide; both sizes are at least one pixel.
void drawArrowHead(QPainter& p, QPointF from, QPointF to, const QColor& colour, double headLength,
                   double headWidth) {
  const QPointF d = to - from;
  const double length = std::hypot(d.x(), d.y());
  // A line shorter than one pixel has no direction to point the head along.
  if (length < 1) return;
  // u is the unit direction of the line and n is its normal, used to spread the base.
  const QPointF u = d / length, n(-u.y(), u.x());
  const QPointF base = to - u * std::max(1.0, headLength);
  const double half = std::max(1.0, headWidth / 2);
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(QPolygonF({to, base + n * half, base - n * half}));
  p.restore();
}

}  // namespace

ChartView::ChartView(std::string chartName, bool equalAspect, QWidget* parent)
    : QWidget(parent), name_(std::move(chartName)), equalAspect_(equalAspect) {
  setObjectName(qstr(name_));
  setMinimumSize(200, 160);
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

void ChartView::setSeries(const TSeriesSet& series, const std::vector<TLayerKey>& extra) {
  series_.clear();
  order_.clear();
  std::vector<const TSeries*> spanOnly;  // layers that only make the chart span their items
  for (const TSeries* s : series.inOrder()) {
    // A series belongs here when its view is this chart's name or its key is listed in extra;
    // inactive series are skipped.
    const bool mine = s->view == name_ || std::find(extra.begin(), extra.end(), s->key) != extra.end();
    if (!mine || !s->active) continue;
    // A series that is not drawn only widens the extent.
    if (!s->drawn) {
      spanOnly.push_back(s);
      continue;
    }
    series_[s->name] = *s;
    order_.push_back(s->name);
  }
  // The extent of every drawn item, radii and line ends included.
  bool any = false;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  auto grow = [&](double x, double y) {
    // Non-finite coordinates are ignored, so they never stretch the axes.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (!any) {
      x0 = x1 = x;
      y0 = y1 = y;
      any = true;
    }
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  };
  for (const auto& [n, s] : series_)
    for (const TSeriesItem& it : s.items) {
      grow(it.x, it.y);
      if (s.kind == SeriesKind::Line || s.kind == SeriesKind::Arrow) grow(it.x2, it.y2);
      // A bubble's x2 is its radius and a square's x2 is its side, hence the half.
      if (s.kind == SeriesKind::Bubble || s.kind == SeriesKind::Square) {
        const double r = s.kind == SeriesKind::Bubble ? std::abs(it.x2) : std::abs(it.x2) / 2;
        grow(it.x - r, it.y - r);
        grow(it.x + r, it.y + r);
      }
      // Area series reach down to y = 0, so the baseline stays in view.
      if (s.kind == SeriesKind::Area) grow(it.x, 0);
    }
  for (const TSeries* s : spanOnly)
    for (const TSeriesItem& it : s->items) grow(it.x, it.y);
  // In axis units the rectangle's top is the smallest y. With no items the axes span 0 to 1.
  data_ = any ? QRectF(QPointF(x0, y0), QPointF(x1, y1)) : QRectF(0, 0, 1, 1);
  layoutAxes();
  update();
}

void ChartView::setRange(const QRectF& axes) {
  // A fixed range is used without the 4% padding applied to data extents.
  fixedRange_ = axes;
  layoutAxes();
  update();
}

void ChartView::setPenWidthMetres(TLayerKey series, double metres, double headLength, double headWidth) {
  // Widths and arrow heads are kept in axis units (metres) and scaled to pixels at paint time, so
  // they grow with zoom.
  penMetres_[layerName(series)] = {metres, headLength, headWidth};
  update();
}

void ChartView::setMapImage(const TMapImage& image) {
  // An unloaded image clears the map and repaints only if one was shown.
  if (!image.loaded()) {
    if (!mapImage_.isNull()) update();
    mapImage_ = QImage();
    mapImagePath_.clear();
    return;
  }
  const TWorldFile& w = image.placement;
  // Pixel (u, v) lies at easting C + A u + B v and northing F + D u + E v.
  const QTransform placement(w.A, w.D, w.B, w.E, w.C, w.F);
  // The same file and placement do not reload the image.
  if (image.path == mapImagePath_ && placement == mapImagePlacement_ && !mapImage_.isNull()) return;
  mapImage_ = QImage(fromPath(image.path));
  // After a failed load no path is kept, so the next call tries again.
  mapImagePath_ = mapImage_.isNull() ? std::filesystem::path() : image.path;
  mapImagePlacement_ = placement;
  update();
}

void ChartView::setAxisTitles(const QString& bottom, const QString& left) {
  bottomTitle_ = bottom;
  leftTitle_ = left;
  update();
}

QRectF ChartView::plotRect() const {
  // Each side of the plot is at least 10 pixels, even in a tiny widget.
  return QRectF(leftMargin_, topMargin, std::max(10.0, width() - leftMargin_ - rightMargin),
                std::max(10.0, height() - topMargin - bottomMargin));
}

void ChartView::layoutAxes() {
  // Runs twice when needed: the tick values depend on the axes, and with an equal aspect the axes
  // depend on the plot width, which depends on the margin.
  layoutAxesOnce();
  // Room for the widest value on the vertical axis, then the axes again.
  const double sy = axisTickStep(axes_.height());
  double widest = 0;
  const QFontMetricsF fm(font());
  // Ticks start at the first multiple of the step at or above the lowest value; e.g. lowest 3.2
  // with step 1 gives 4, 5, and so on.
  for (double v = std::ceil(axes_.top() / sy) * sy; v <= axes_.bottom() + 1e-9; v += sy)
    widest = std::max(widest, fm.horizontalAdvance(axisTickText(v, sy)));
  const double margin = std::max(56.0, widest + 26);
  // A second layout runs only when the margin changes by more than half a pixel.
  if (std::abs(margin - leftMargin_) > 0.5) {
    leftMargin_ = margin;
    layoutAxesOnce();
  }
}

void ChartView::layoutAxesOnce() {
  QRectF r = fixedRange_ ? *fixedRange_ : data_;
  if (!fixedRange_) {
    const double w = std::max(r.width(), 1e-9), h = std::max(r.height(), 1e-9);
    // Pads each side by 4% of the span; e.g. x from 100 to 200 becomes 96 to 204.
    r = r.adjusted(-0.04 * w, -0.04 * h, 0.04 * w, 0.04 * h);
  }
  if (r.width() <= 0) r.setWidth(1);
  if (r.height() <= 0) r.setHeight(1);
  if (equalAspect_) {
    const QRectF p = plotRect();
    // Takes the larger units-per-pixel so that both ranges fit, then widens the other around the
    // centre. For example, a span of 100 by 50 in a 400 by 400 px plot gives 0.25 per pixel, so
    // the axes become 100 by 100.
    const double perPixel = std::max(r.width() / p.width(), r.height() / p.height());
    const QPointF c = r.center();
    r = QRectF(c.x() - perPixel * p.width() / 2, c.y() - perPixel * p.height() / 2, perPixel * p.width(),
               perPixel * p.height());
  }
  axes_ = r;
}

QPointF ChartView::toPixel(double x, double y) const {
  const QRectF p = plotRect();
  // The y axis is flipped: axes_.top(), the smallest value, maps to the plot's bottom edge.
  return {p.left() + (x - axes_.left()) / axes_.width() * p.width(),
          p.bottom() - (y - axes_.top()) / axes_.height() * p.height()};
}

QPointF ChartView::toAxis(const QPointF& pixel) const {
  const QRectF p = plotRect();
  return {axes_.left() + (pixel.x() - p.left()) / p.width() * axes_.width(),
          axes_.top() + (p.bottom() - pixel.y()) / p.height() * axes_.height()};
}

const TSeries* ChartView::drawnLayer(TLayerKey series) const {
  auto it = series_.find(layerName(series));
  return it == series_.end() ? nullptr : &it->second;
}

// Returns the index of the nearest item point within hitRadius pixels, or -1 when there is none or
// the series is not drawn here. A tie goes to the later item because of the <=, and line ends are
// not tested.
int ChartView::itemAt(TLayerKey series, const QPointF& pixel) const {
  auto it = series_.find(layerName(series));
  if (it == series_.end()) return -1;
  int best = -1;
  double bestDistance = hitRadius;
  for (std::size_t k = 0; k < it->second.items.size(); ++k) {
    const QPointF p = toPixel(it->second.items[k].x, it->second.items[k].y);
    const double d = std::hypot(p.x() - pixel.x(), p.y() - pixel.y());
    if (d <= bestDistance) {
      bestDistance = d;
      best = static_cast<int>(k);
    }
  }
  return best;
}

void ChartView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF plot = plotRect();
  if (!mapImage_.isNull()) {
    // Axis units to widget pixels, the northing growing upwards.
    const double sx = plot.width() / axes_.width(), sy = plot.height() / axes_.height();
    // Maps axis units to widget pixels. Composed after the world-file placement, it takes image
    // pixels through map coordinates to the screen.
    const QTransform axisToPixel(sx, 0, 0, -sy, plot.left() - axes_.left() * sx, plot.bottom() + axes_.top() * sy);
    p.save();
    p.setClipRect(plot);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setTransform(mapImagePlacement_ * axisToPixel);
    p.drawImage(QPointF(0, 0), mapImage_);
    p.restore();
  }
  p.setPen(QColor(160, 160, 160));
  p.drawRect(plot);

  // Axes: ticks at round steps, their values and the titles.
  p.setPen(Qt::black);
  const QFontMetricsF fm(font());
  const double sx = axisTickStep(axes_.width()), sy = axisTickStep(axes_.height());
  // The 1e-9 tolerance keeps the last tick when rounding puts it a hair past the edge.
  for (double v = std::ceil(axes_.left() / sx) * sx; v <= axes_.right() + 1e-9; v += sx) {
    const double x = toPixel(v, axes_.top()).x();
    p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
    const QString t = axisTickText(v, sx);
    p.drawText(QPointF(x - fm.horizontalAdvance(t) / 2, plot.bottom() + 4 + fm.ascent()), t);
  }
  for (double v = std::ceil(axes_.top() / sy) * sy; v <= axes_.bottom() + 1e-9; v += sy) {
    const double y = toPixel(axes_.left(), v).y();
    p.drawLine(QPointF(plot.left() - 4, y), QPointF(plot.left(), y));
    const QString t = axisTickText(v, sy);
    p.drawText(QPointF(plot.left() - 6 - fm.horizontalAdvance(t), y + fm.ascent() / 2 - 1), t);
  }
  if (!bottomTitle_.isEmpty())
    p.drawText(QPointF(plot.center().x() - fm.horizontalAdvance(bottomTitle_) / 2, height() - 4), bottomTitle_);
  if (!leftTitle_.isEmpty()) {
    p.save();
    // The left title is turned upright and centred on the plot's height.
    p.translate(12, plot.center().y() + fm.horizontalAdvance(leftTitle_) / 2);
    p.rotate(-90);
    p.drawText(QPointF(0, 0), leftTitle_);
    p.restore();
  }

  p.setClipRect(plot);
  // Taken from the x scale; with an equal aspect it matches the y scale.
  const double pixelsPerUnit = plot.width() / axes_.width();
  struct Label {
    QPointF at;
    QString text;
    QColor colour;
    bool besidePoint;  // beside an arrow's head; otherwise centred on its point
  };
  std::vector<Label> labels;
  for (const std::string& name : order_) {
    const TSeries& s = series_.at(name);
    const auto wide = penMetres_.find(name);
    const bool metres = wide != penMetres_.end();
    // A width in metres is scaled and kept at least 1 pixel; other lines are 2 pixels.
    const double penWidth = metres ? std::max(1.0, wide->second.width * pixelsPerUnit) : 2.0;
    const TSeriesItem* previous = nullptr;
    for (const TSeriesItem& it : s.items) {
      const QColor c = colourOf(it);
      const QPointF at = toPixel(it.x, it.y);
      switch (s.kind) {
        case SeriesKind::Point:
          p.setPen(QPen(c.darker(150), 1));
          p.setBrush(c);
          p.drawEllipse(at, markerRadius, markerRadius);
          break;
        case SeriesKind::Bubble:
        case SeriesKind::Square: {
          const double half = s.kind == SeriesKind::Bubble ? std::abs(it.x2) : std::abs(it.x2) / 2;
          const QRectF r(toPixel(it.x - half, it.y + half), toPixel(it.x + half, it.y - half));
          p.setPen(QPen(c.darker(140), 1));
          p.setBrush(c);
          if (s.kind == SeriesKind::Bubble)
            p.drawEllipse(r);
          else
            p.drawRect(r);
          // Labels of squares, and of bubbles large enough to hold them.
          if (!it.label.empty() && (s.kind == SeriesKind::Square || r.width() >= 24)) {
            p.setPen(Qt::black);
            p.drawText(r.adjusted(-40, -40, 40, 40), Qt::AlignCenter, displayText(it.label));
          }
          break;
        }
        case SeriesKind::Line:
        case SeriesKind::Arrow: {
          const QPointF to = toPixel(it.x2, it.y2);
          p.setPen(QPen(c, penWidth, Qt::SolidLine, Qt::RoundCap));
          p.drawLine(at, to);
          // Without a metre width an arrow gets a fixed 10 by 8 pixel head; with one, it gets a
          // head only when a head length was given.
          if (s.kind == SeriesKind::Arrow && !metres)
            drawArrowHead(p, at, to, c, arrowHeadLength, 2 * arrowHeadHalfWidth);
          if (s.kind == SeriesKind::Arrow && metres && wide->second.headLength > 0)
            drawArrowHead(p, at, to, c, wide->second.headLength * pixelsPerUnit, wide->second.headWidth * pixelsPerUnit);
          // The label (a strip road's number) beside the arrow's end.
          if (s.kind == SeriesKind::Arrow && !it.label.empty()) labels.push_back({to, qstr(it.label), c, true});
          break;
        }
        case SeriesKind::Area: {
          // Each area item fills the strip from the previous item down to y = 0. The first item
          // uses itself, so it fills nothing.
          const TSeriesItem& from = previous ? *previous : it;
          p.setPen(QPen(c, 1));
          p.setBrush(c);
          p.drawPolygon(QPolygonF({toPixel(from.x, 0), toPixel(from.x, from.y), at, toPixel(it.x, 0)}));
          break;
        }
        case SeriesKind::Text:
          if (!it.label.empty()) labels.push_back({at, qstr(it.label), c, false});
          break;
      }
      previous = &it;
    }
  }

  // The names and texts over every series, the top series' first, each
  // haloed so that it reads on a road's own colour and on the map image; a
  // label that would cover one already drawn tries the other sides of its
  // point and is left out when none is free.
  std::vector<QRectF> placed;
  const double h = fm.height();
  // Walks the labels backwards, so the series painted last, which lies on top, gets the first pick
  // of the free places.
  for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
    const double w = fm.horizontalAdvance(label->text);
    const QPointF a = label->at;
    std::vector<QRectF> candidates;
    // Arrow labels try right-above, right-below, left-above and then left-below their point, 4
    // pixels off. Texts try centred on, above and then below their point.
    if (label->besidePoint)
      candidates = {QRectF(a.x() + 4, a.y() - 4 - h, w, h), QRectF(a.x() + 4, a.y() + 4, w, h),
                    QRectF(a.x() - 4 - w, a.y() - 4 - h, w, h), QRectF(a.x() - 4 - w, a.y() + 4, w, h)};
    else
      candidates = {QRectF(a.x() - w / 2, a.y() - h / 2, w, h), QRectF(a.x() - w / 2, a.y() - 3 * h / 2, w, h),
                    QRectF(a.x() - w / 2, a.y() + h / 2, w, h)};
    for (const QRectF& r : candidates) {
      // The first candidate that overlaps no placed label is drawn; a label with no free candidate
      // is dropped.
      if (std::any_of(placed.begin(), placed.end(), [&](const QRectF& q) { return q.intersects(r); })) continue;
      placed.push_back(r);
      drawHaloText(p, QPointF(r.left(), r.top() + fm.ascent()), label->text, font(), label->colour);
      break;
    }
  }
}

void ChartView::mousePressEvent(QMouseEvent* event) {
  // Emits the press in axis units along with the widget position and button, so a handler can
  // hit-test with itemAt.
  emit pressed(toAxis(event->position()), event->position(), event->button());
}

void ChartView::mouseReleaseEvent(QMouseEvent* event) {
  emit released(toAxis(event->position()), event->position(), event->button());
}

void ChartView::mouseMoveEvent(QMouseEvent* event) { emit moved(toAxis(event->position())); }

void ChartView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Margins and the equal-aspect range depend on the widget size, so the axes are laid out again.
  layoutAxes();
}

}  // namespace quorvik
