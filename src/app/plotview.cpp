#include "plotview.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>

#include "common/numtext.h"
#include "axisticks.h"
#include "halotext.h"
#include "qtext.h"

namespace quorvik {

namespace {

// On-screen sizes in pixels.
constexpr double markerRadius = 3;
constexpr double arrowHeadLength = 12;
constexpr double arrowHeadHalfWidth = 4;
constexpr int lineWidth = 2;
// The smallest extent the fit shows, in map units, so that a single item is
// not magnified without limit.
constexpr double minimumFitExtent = 20;

QColor colourOf(const TSeriesItem& item) { return QColor(item.colour.r, item.colour.g, item.colour.b); }

QPen cosmeticPen(const QColor& c, int width) {
  QPen pen(c, width);
  pen.setCosmetic(true);
  return pen;
}

// A line whose head is drawn in screen pixels at its end point.
class ArrowItem : public QGraphicsLineItem {
 public:
  using QGraphicsLineItem::QGraphicsLineItem;

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override {
    QGraphicsLineItem::paint(painter, option, widget);
    const QTransform t = painter->worldTransform();
    const QPointF from = t.map(line().p1());
    const QPointF to = t.map(line().p2());
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    if (length < 1) return;
    const QPointF u = d / length;
    const QPointF n(-u.y(), u.x());
    const QPointF base = to - u * arrowHeadLength;
    const QPolygonF head({to, base + n * arrowHeadHalfWidth, base - n * arrowHeadHalfWidth});
    painter->save();
    painter->resetTransform();
    painter->setPen(Qt::NoPen);
    painter->setBrush(pen().color());
    painter->drawPolygon(head);
    painter->restore();
  }
};

// A text symbol: its text is drawn by the view's label pass (with the other
// labels, above every symbol); the item itself only takes the place.
class TextSymbolItem : public QGraphicsSimpleTextItem {
 public:
  using QGraphicsSimpleTextItem::QGraphicsSimpleTextItem;
  void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

// A layer of many circles, markers or squares drawn by one graphics item:
// a hundred thousand stems as separate items cost seconds to draw; drawn
// together, grouped by colour, they cost milliseconds. Picking works as for
// single items; the view draws the labels.
class BatchLayerItem : public QGraphicsItem {
 public:
  BatchLayerItem(SeriesKind kind, const std::vector<TSeriesItem>& items, const QRectF& bounds)
      : kind_(kind), bounds_(bounds) {
    symbols_.reserve(items.size());
    for (const TSeriesItem& it : items) {
      Symbol sym;
      sym.centre = PlotView::toScene(it.x, it.y);
      sym.size = std::abs(it.x2);
      sym.colour = QColor(it.colour.r, it.colour.g, it.colour.b).rgb();
      symbols_.push_back(std::move(sym));
    }
    // Drawn colour by colour.
    order_.resize(symbols_.size());
    for (size_t k = 0; k < order_.size(); ++k) order_[k] = k;
    std::stable_sort(order_.begin(), order_.end(),
                     [this](size_t a, size_t b) { return symbols_[a].colour < symbols_[b].colour; });
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
    // Drawn once per zoom: a redraw for another layer, and panning, reuse the picture.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
  }

  QRectF boundingRect() const override {
    if (kind_ != SeriesKind::Point) return bounds_;
    // Markers keep their pixel size at any zoom: a generous margin in map units.
    const double m = std::max(bounds_.width(), bounds_.height()) * 0.05 + 5;
    return bounds_.adjusted(-m, -m, m, m);
  }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
    const QRectF exposed = option->exposedRect;
    const QTransform t = painter->worldTransform();
    const double scale = std::abs(t.m11());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QRgb current = 0;
    bool first = true;
    std::vector<QPointF> points;
    const auto flushPoints = [&] {
      if (points.empty()) return;
      painter->save();
      painter->resetTransform();
      QPen pen(QColor::fromRgb(current), 2 * markerRadius);
      pen.setCapStyle(Qt::RoundCap);
      painter->setPen(pen);
      painter->drawPoints(points.data(), static_cast<int>(points.size()));
      painter->restore();
      points.clear();
    };
    for (size_t k : order_) {
      const Symbol& sym = symbols_[k];
      const double half = kind_ == SeriesKind::Square ? sym.size / 2 : kind_ == SeriesKind::Bubble ? sym.size : 0;
      if (kind_ != SeriesKind::Point &&
          (sym.centre.x() + half < exposed.left() || sym.centre.x() - half > exposed.right() ||
           sym.centre.y() + half < exposed.top() || sym.centre.y() - half > exposed.bottom()))
        continue;
      if (first || sym.colour != current) {
        if (kind_ == SeriesKind::Point) flushPoints();
        current = sym.colour;
        first = false;
        const QColor c = QColor::fromRgb(current);
        painter->setPen(cosmeticPen(c.darker(kind_ == SeriesKind::Square ? 130 : 150), 1));
        painter->setBrush(c);
      }
      switch (kind_) {
        case SeriesKind::Point: points.push_back(t.map(sym.centre)); break;
        case SeriesKind::Bubble:
          if (half * scale < 1.5)
            painter->drawRect(QRectF(sym.centre.x() - half, sym.centre.y() - half, 2 * half, 2 * half));
          else
            painter->drawEllipse(sym.centre, half, half);
          break;
        default: painter->drawRect(QRectF(sym.centre.x() - half, sym.centre.y() - half, 2 * half, 2 * half)); break;
      }
    }
    if (kind_ == SeriesKind::Point) flushPoints();
    painter->restore();
  }

  // The symbol under scene position p (the last drawn of several); -1 when none.
  int indexAt(const QPointF& p, double pixelsPerUnit) const {
    for (size_t k = symbols_.size(); k-- > 0;) {
      const Symbol& sym = symbols_[k];
      double half = kind_ == SeriesKind::Square ? sym.size / 2 : kind_ == SeriesKind::Bubble ? sym.size : 0;
      if (kind_ == SeriesKind::Point) half = markerRadius / std::max(pixelsPerUnit, 1e-9);
      if (std::abs(p.x() - sym.centre.x()) <= half && std::abs(p.y() - sym.centre.y()) <= half)
        return static_cast<int>(k);
    }
    return -1;
  }

 private:
  struct Symbol {
    QPointF centre;
    double size = 0;
    QRgb colour = 0;
  };
  SeriesKind kind_;
  QRectF bounds_;
  std::vector<Symbol> symbols_;
  std::vector<size_t> order_;
};

// Layers of more items than this, of circles, markers or squares, are drawn
// by one item.
constexpr size_t batchLayerSize = 2000;

QGraphicsItem* makeItem(SeriesKind kind, const TSeriesItem& it, const TSeriesItem* previous) {
  const QColor colour = colourOf(it);
  const QPointF p = PlotView::toScene(it.x, it.y);
  switch (kind) {
    case SeriesKind::Point: {
      auto* e = new QGraphicsEllipseItem(-markerRadius, -markerRadius, 2 * markerRadius, 2 * markerRadius);
      e->setFlag(QGraphicsItem::ItemIgnoresTransformations);
      e->setPos(p);
      e->setPen(cosmeticPen(colour.darker(150), 1));
      e->setBrush(colour);
      return e;
    }
    case SeriesKind::Bubble: {
      const double r = std::abs(it.x2);
      auto* e = new QGraphicsEllipseItem(p.x() - r, p.y() - r, 2 * r, 2 * r);
      e->setPen(cosmeticPen(colour.darker(150), 1));
      e->setBrush(colour);
      return e;
    }
    case SeriesKind::Square: {
      const double s = std::abs(it.x2);
      auto* r = new QGraphicsRectItem(p.x() - s / 2, p.y() - s / 2, s, s);
      r->setPen(cosmeticPen(colour.darker(130), 1));
      r->setBrush(colour);
      return r;
    }
    case SeriesKind::Line: {
      auto* l = new QGraphicsLineItem(QLineF(p, PlotView::toScene(it.x2, it.y2)));
      l->setPen(cosmeticPen(colour, lineWidth));
      return l;
    }
    case SeriesKind::Arrow: {
      auto* a = new ArrowItem(QLineF(p, PlotView::toScene(it.x2, it.y2)));
      a->setPen(cosmeticPen(colour, lineWidth));
      return a;
    }
    case SeriesKind::Area: {
      // The band between the curve through the items and the baseline y = 0:
      // each item fills the stretch from the previous item to itself in its colour.
      const TSeriesItem& from = previous ? *previous : it;
      const QPolygonF band({PlotView::toScene(from.x, 0), PlotView::toScene(from.x, from.y), p,
                            PlotView::toScene(it.x, 0)});
      auto* poly = new QGraphicsPolygonItem(band);
      poly->setPen(cosmeticPen(colour, 1));  // closes the seams between neighbouring bands
      poly->setBrush(colour);
      return poly;
    }
    case SeriesKind::Text: {
      auto* t = new TextSymbolItem(qstr(it.label));
      t->setFlag(QGraphicsItem::ItemIgnoresTransformations);
      t->setBrush(colour);
      t->setPos(p);
      const QRectF b = t->boundingRect();
      t->setTransform(QTransform::fromTranslate(-b.width() / 2, -b.height() / 2));
      return t;
    }
  }
  return nullptr;
}

}  // namespace

PlotView::PlotView(QWidget* parent) : QGraphicsView(parent), scene_(new QGraphicsScene(this)) {
  setScene(scene_);
  setRenderHint(QPainter::Antialiasing);
  setDragMode(QGraphicsView::ScrollHandDrag);
  setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
  setResizeAnchor(QGraphicsView::AnchorViewCenter);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Arrow heads are painted outside their line's bounds: repaint whole frames.
  setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
  setBackgroundBrush(Qt::white);
}

namespace {

// A fingerprint of everything a layer's drawing depends on: a layer whose
// fingerprint is unchanged keeps its graphics items from the last drawing.
std::uint64_t fingerprint(const TSeries& s) {
  // Word by word: a redraw hashes every layer, 100 000 stems included.
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](std::uint64_t w) {
    h ^= w + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
  };
  const auto bits = [](double v) {
    std::uint64_t w;
    std::memcpy(&w, &v, sizeof w);
    return w;
  };
  mix(static_cast<std::uint64_t>(s.kind));
  mix(s.labelsShown ? 1 : 0);
  mix(s.items.size());
  for (const TSeriesItem& it : s.items) {
    mix(bits(it.x));
    mix(bits(it.y));
    mix(bits(it.x2));
    mix(bits(it.y2));
    mix((std::uint64_t{it.colour.r} << 16) | (std::uint64_t{it.colour.g} << 8) | it.colour.b |
        (std::uint64_t{it.label.size()} << 24));
    for (size_t k = 0; k < it.label.size(); k += 8) {
      std::uint64_t w = 0;
      std::memcpy(&w, it.label.data() + k, std::min<size_t>(8, it.label.size() - k));
      mix(w);
    }
  }
  return h;
}

// The map extent an item covers, in scene coordinates.
QRectF sceneBounds(SeriesKind kind, const TSeriesItem& it) {
  const auto box = [](double x0, double y0, double x1, double y1) {
    return QRectF(QPointF(std::min(x0, x1), -std::max(y0, y1)), QPointF(std::max(x0, x1), -std::min(y0, y1)));
  };
  switch (kind) {
    case SeriesKind::Bubble: return box(it.x - it.x2, it.y - it.x2, it.x + it.x2, it.y + it.x2);
    case SeriesKind::Square: return box(it.x - it.x2 / 2, it.y - it.x2 / 2, it.x + it.x2 / 2, it.y + it.x2 / 2);
    case SeriesKind::Line:
    case SeriesKind::Arrow: return box(it.x, it.y, it.x2, it.y2);
    case SeriesKind::Area: return box(it.x, 0, it.x, it.y);
    default: return box(it.x, it.y, it.x, it.y);
  }
}

// The union of two extents (QRectF::united drops extents of zero size, which
// a single point or a vertical line has).
QRectF unite(const QRectF& a, const QRectF& b) {
  return QRectF(QPointF(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
                QPointF(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

}  // namespace

void PlotView::setSeries(const TSeriesSet& series) {
  layers_.clear();
  labelGroups_.clear();
  std::map<std::string, DrawnLayer> kept;
  QRectF bounds;
  bool any = false;
  int z = 0;
  for (const TSeries* s : series.inOrder()) {
    if (!s->active || s->view != view_) continue;  // other views are drawn on their own charts
    if (!s->drawn) {  // only makes the map span its items (the map image's corners)
      for (const TSeriesItem& it : s->items) {
        const QRectF b = sceneBounds(s->kind, it);
        bounds = any ? unite(bounds, b) : b;
        any = true;
      }
      continue;
    }
    const std::uint64_t h = fingerprint(*s);
    DrawnLayer d;
    auto old = drawn_.find(s->name);
    if (old != drawn_.end() && old->second.fingerprint == h) {
      d = std::move(old->second);
      drawn_.erase(old);
    } else {
      if (old != drawn_.end()) {
        delete old->second.group;
        drawn_.erase(old);
      }
      d.fingerprint = h;
      d.group = new QGraphicsItemGroup;
      d.group->setData(SeriesNameKey, qstr(s->name));
      scene_->addItem(d.group);
      const bool batch = s->items.size() > batchLayerSize &&
                         (s->kind == SeriesKind::Point || s->kind == SeriesKind::Bubble || s->kind == SeriesKind::Square);
      const TSeriesItem* previous = nullptr;
      for (size_t i = 0; i < s->items.size(); ++i) {
        const TSeriesItem& it = s->items[i];
        const QRectF b = sceneBounds(s->kind, it);
        d.bounds = d.hasBounds ? unite(d.bounds, b) : b;
        d.hasBounds = true;
        if (s->kind == SeriesKind::Square) d.symbolSize = std::max(d.symbolSize, std::abs(it.x2));
        if (s->kind == SeriesKind::Bubble) d.symbolSize = std::max(d.symbolSize, 2 * std::abs(it.x2));
        // The labels the view draws: texts always, the others when the layer shows its labels.
        if (!it.label.empty() && it.label != " " && (s->kind == SeriesKind::Text || s->labelsShown)) {
          LabelSpot spot;
          spot.colour = colourOf(it).rgb();
          spot.text = qstr(it.label);
          switch (s->kind) {
            case SeriesKind::Text: spot.at = toScene(it.x, it.y); break;
            case SeriesKind::Square:
              spot.at = toScene(it.x, it.y), spot.size = std::abs(it.x2);
              break;
            case SeriesKind::Bubble:
              spot.at = toScene(it.x, it.y), spot.size = 2 * std::abs(it.x2);
              break;
            case SeriesKind::Arrow:
              spot.at = toScene(it.x2, it.y2), spot.size = -1;
              break;
            default: spot.text.clear(); break;
          }
          if (!spot.text.isEmpty()) d.labels.push_back(std::move(spot));
        }
        if (batch) continue;
        QGraphicsItem* item = makeItem(s->kind, it, previous);
        item->setData(ItemIndexKey, static_cast<qulonglong>(i));
        if (!it.label.empty() && s->kind != SeriesKind::Text) item->setToolTip(qstr(it.label));
        // Parenting (rather than addToGroup) keeps large layers fast; the
        // group still moves, stacks and hides its items as one.
        item->setParentItem(d.group);
        previous = &it;
      }
      if (batch && d.hasBounds) {
        auto* item = new BatchLayerItem(s->kind, s->items, d.bounds);
        item->setData(BatchKey, true);
        item->setParentItem(d.group);
      }
    }
    d.group->setZValue(z++);
    d.group->setOpacity(s->translucent ? 0.35 : 1.0);
    if (s->labelsShown && d.symbolSize > 0) labelGroups_.push_back({qstr(s->name), d.symbolSize});
    // A series on the right axis is scaled to the left one by the fit.
    const bool right = chart_ && axes_.rightSeries && s->key == *axes_.rightSeries;
    d.group->setTransform(right ? QTransform::fromScale(1, rightScale_) : QTransform());
    if (d.hasBounds) {
      // The right axis's series counts with its positions only: its values are scaled.
      const QRectF b = right ? QRectF(d.bounds.left(), 0, d.bounds.width(), 0) : d.bounds;
      bounds = any ? unite(bounds, b) : b;
      any = true;
    }
    layers_.push_back(d.group);
    kept.emplace(s->name, std::move(d));
  }
  // Layers no longer drawn go.
  for (auto& [name, d] : drawn_) delete d.group;
  drawn_ = std::move(kept);

  contents_ = any ? bounds : QRectF();
  dataBounds_ = contents_;
  hasData_ = any;
  if (contents_.width() < minimumFitExtent || contents_.height() < minimumFitExtent) {
    const QPointF c = contents_.center();
    const double w = std::max(contents_.width(), minimumFitExtent);
    const double h = std::max(contents_.height(), minimumFitExtent);
    contents_ = QRectF(c.x() - w / 2, c.y() - h / 2, w, h);
  }
  // Room to pan well beyond the drawn layers.
  const double margin = 3 * std::max(contents_.width(), contents_.height());
  setSceneRect(contents_.adjusted(-margin, -margin, margin, margin));
  if (autoFit_) applyFit();
}

void PlotView::setBackgroundImage(const QImage& image, const QTransform& pixelToMap) {
  backgroundImage_ = image;
  backgroundPlacement_ = pixelToMap;
  if (background_) {
    scene_->removeItem(background_);
    delete background_;
    background_ = nullptr;
  }
  if (image.isNull()) return;
  background_ = scene_->addPixmap(QPixmap::fromImage(image));
  background_->setTransform(pixelToMap * QTransform(1, 0, 0, -1, 0, 0));
  background_->setZValue(-1);
  background_->setTransformationMode(Qt::SmoothTransformation);
}

bool PlotView::labelsVisible(const QString& seriesName) const {
  const double pixelsPerUnit = std::abs(transform().m11());
  for (const LabelGroup& l : labelGroups_)
    if (l.series == seriesName) return l.size * pixelsPerUnit >= labelMinimumPixels;
  return false;
}

QGraphicsItemGroup* PlotView::layer(const QString& seriesName) const {
  for (QGraphicsItemGroup* g : layers_)
    if (g->data(SeriesNameKey).toString() == seriesName) return g;
  return nullptr;
}

void PlotView::fitToContents() {
  autoFit_ = true;
  applyFit();
}

void PlotView::applyFit() {
  if (viewport()->width() <= 0 || viewport()->height() <= 0) return;
  if (chart_) {
    applyChartFit();
    return;
  }
  fitInView(contents_.adjusted(-contents_.width() * 0.03, -contents_.height() * 0.03, contents_.width() * 0.03,
                               contents_.height() * 0.03),
            keepAspect_ ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
}

void PlotView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) return;
  autoFit_ = false;
  const double factor = std::pow(1.0015, delta);
  scale(factor, factor);
  event->accept();
}

void PlotView::mousePressEvent(QMouseEvent* event) {
  pressPos_ = event->position().toPoint();
  QGraphicsView::mousePressEvent(event);
}

void PlotView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = mapToScene(event->position().toPoint());
  emit pointerMoved(p.x(), -p.y());
  if (event->buttons() != Qt::NoButton && (event->position().toPoint() - pressPos_).manhattanLength() > 3)
    autoFit_ = false;  // the user pans
  QGraphicsView::mouseMoveEvent(event);
}

void PlotView::mouseReleaseEvent(QMouseEvent* event) {
  QGraphicsView::mouseReleaseEvent(event);
  if ((event->position().toPoint() - pressPos_).manhattanLength() > 3) return;  // a drag, not a click
  const QPointF at = mapToScene(event->position().toPoint());
  for (QGraphicsItem* item : items(event->position().toPoint())) {
    QGraphicsItem* group = item->parentItem();
    if (!group || !group->data(SeriesNameKey).isValid()) continue;
    if (clickable_ && !clickable_(group->data(SeriesNameKey).toString())) continue;
    if (item->data(BatchKey).isValid()) {
      const int index = static_cast<BatchLayerItem*>(item)->indexAt(at, std::abs(transform().m11()));
      if (index < 0) continue;
      emit itemClicked(group->data(SeriesNameKey).toString(), index, event->button());
      return;
    }
    if (!item->data(ItemIndexKey).isValid()) continue;
    emit itemClicked(group->data(SeriesNameKey).toString(), item->data(ItemIndexKey).toInt(), event->button());
    return;
  }
  emit itemClicked(QString(), -1, event->button());
}

void PlotView::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  if (autoFit_) applyFit();
}

void PlotView::showEvent(QShowEvent* event) {
  QGraphicsView::showEvent(event);
  if (autoFit_) applyFit();
}

// ---- labels ----

namespace {

// A grid of screen cells over the labels drawn so far, to find a new label's
// collisions without testing every drawn label.
class LabelPlacer {
 public:
  bool free(const QRectF& r) const {
    for (int cx = cell(r.left()); cx <= cell(r.right()); ++cx)
      for (int cy = cell(r.top()); cy <= cell(r.bottom()); ++cy) {
        auto it = cells_.find(key(cx, cy));
        if (it == cells_.end()) continue;
        for (std::size_t k : it->second)
          if (rects_[k].intersects(r)) return false;
      }
    return true;
  }
  void take(const QRectF& r) {
    const std::size_t k = rects_.size();
    rects_.push_back(r);
    for (int cx = cell(r.left()); cx <= cell(r.right()); ++cx)
      for (int cy = cell(r.top()); cy <= cell(r.bottom()); ++cy) cells_[key(cx, cy)].push_back(k);
  }

 private:
  static constexpr double cellSize = 48;
  static int cell(double v) { return static_cast<int>(std::floor(v / cellSize)); }
  static std::int64_t key(int x, int y) { return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::uint32_t>(y); }
  std::vector<QRectF> rects_;
  std::map<std::int64_t, std::vector<std::size_t>> cells_;
};

}  // namespace

void PlotView::drawLabels(QPainter& painter) {
  drawnLabels_.clear();
  const QTransform t = viewportTransform();
  const QRectF shown = QRectF(viewport()->rect()).adjusted(-4, -4, 4, 4);
  const QFont base = font();
  const double basePixels = QFontMetricsF(base).height();
  LabelPlacer placer;
  // The top layer first: its labels have the first choice of place.
  for (auto layer = layers_.rbegin(); layer != layers_.rend(); ++layer) {
    QGraphicsItemGroup* group = *layer;
    if (!group->isVisible()) continue;
    const QString name = group->data(SeriesNameKey).toString();
    const auto found = drawn_.find(name.toStdString());
    if (found == drawn_.end() || found->second.labels.empty()) continue;
    painter.setOpacity(group->opacity() < 1 ? 0.8 : 1.0);
    for (const LabelSpot& spot : found->second.labels) {
      const QPointF at = t.map(spot.at);
      if (!shown.contains(at) && spot.size <= 0) continue;
      QFont f = base;
      QRectF symbol;  // the symbol the label must stay inside, screen pixels
      if (spot.size > 0) {
        const double half = spot.size / 2;
        symbol = t.mapRect(QRectF(spot.at.x() - half, spot.at.y() - half, spot.size, spot.size));
        if (!symbol.intersects(shown) || symbol.width() < labelMinimumPixels) continue;
        // Smaller squares take a smaller font, down to a readable least.
        const double pixels = std::clamp(symbol.height() * 0.45, std::min(10.0, basePixels), basePixels);
        f.setPixelSize(static_cast<int>(std::lround(pixels * 0.8)));
      }
      const QFontMetricsF fm(f);
      const double w = fm.horizontalAdvance(spot.text), h = fm.height();
      if (spot.size > 0 && w > symbol.width() - 2) continue;  // it would run into the neighbours
      // Where the label may go: centred, else a line above or below (inside its symbol).
      QRectF place;
      bool placed = false;
      // A name beside an arrow's head goes to its right, or to its left at the plot's edge.
      const QRectF room = plotRect();
      const bool leftOfHead = spot.size < 0 && at.x() + 4 + w > room.right();
      for (double shift : {0.0, -1.0, 1.0, -2.0, 2.0}) {
        QRectF r;
        if (spot.size < 0)
          r = QRectF(leftOfHead ? at.x() - 4 - w : at.x() + 4, at.y() - 4 - h + shift * h, w, h);
        else
          r = QRectF(at.x() - w / 2, at.y() - h / 2 + shift * h, w, h);
        if (spot.size > 0 && (r.top() < symbol.top() - 1 || r.bottom() > symbol.bottom() + 1)) continue;
        if (!placer.free(r.adjusted(-1, 0, 1, 0))) continue;
        place = r;
        placed = true;
        break;
      }
      if (!placed) continue;
      placer.take(place.adjusted(-1, 0, 1, 0));
      // Figures in squares and circles are black on a thin, soft white halo
      // (the square under them may be covered by another layer's, of any
      // colour); free texts and names keep their colour on a full halo.
      const QColor fill = spot.size > 0 ? QColor(Qt::black) : QColor::fromRgb(spot.colour);
      QColor halo = haloColourFor(fill);
      if (spot.size > 0) halo.setAlpha(190);
      drawHaloText(painter, QPointF(place.left(), place.top() + fm.ascent()), spot.text, f, fill, halo,
                   spot.size > 0 ? 2 : 3);
      drawnLabels_.push_back({name, spot.text, place});
    }
  }
  painter.setOpacity(1);
}

// ---- the chart frame ----

namespace {

constexpr double legendSymbol = 14, legendGap = 10, framePad = 6;
// The markers at the ends of the data lie this many pixels inside the plot area.
constexpr double markerRoom = markerRadius + 3;

}  // namespace

void PlotView::setChartAxes(const ChartAxes& axes) {
  chart_ = true;
  axes_ = axes;
  setDragMode(QGraphicsView::NoDrag);
  if (autoFit_) applyFit();
  viewport()->update();
}

void PlotView::setLegend(const std::vector<LegendEntry>& legend) {
  legend_ = legend;
  if (chart_ && autoFit_) applyFit();
  viewport()->update();
}

QRectF PlotView::plotRect() const {
  const QRectF v(viewport()->rect());
  if (!chart_) return v;
  return v.adjusted(marginLeft_, marginTop_, -marginRight_, -marginBottom_);
}

std::vector<std::vector<int>> PlotView::legendRows(double width) const {
  std::vector<std::vector<int>> rows;
  const QFontMetricsF fm(font());
  double x = framePad;
  for (int k = 0; k < static_cast<int>(legend_.size()); ++k) {
    const double w = legendSymbol + 4 + fm.horizontalAdvance(legend_[static_cast<std::size_t>(k)].text);
    if (rows.empty() || (x + w > width - framePad && !rows.back().empty())) {
      rows.emplace_back();
      x = framePad;
    }
    rows.back().push_back(k);
    x += w + legendGap;
  }
  return rows;
}

double PlotView::legendHeight(double width) const {
  const auto rows = legendRows(width);
  return rows.empty() ? 0 : static_cast<double>(rows.size()) * (QFontMetricsF(font()).height() + 2) + 2;
}

void PlotView::applyChartFit() {
  const QFontMetricsF fm(font());
  const QRectF v(viewport()->rect());
  // The data ranges (x, y up), widened to the ranges the chart shows at least.
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  if (hasData_) {
    x0 = dataBounds_.left(), x1 = dataBounds_.right();
    y0 = -dataBounds_.bottom(), y1 = -dataBounds_.top();
  }
  const auto widen = [](double& lo, double& hi, double fixedLo, double fixedHi) {
    if (std::isfinite(fixedLo)) lo = std::min(lo, fixedLo);
    if (std::isfinite(fixedHi)) hi = std::max(hi, fixedHi);
    if (!(hi > lo)) lo -= 1, hi += 1;
  };
  widen(x0, x1, axes_.xMin, axes_.xMax);
  widen(y0, y1, axes_.yMin, axes_.yMax);
  // The margins: the widest value on the vertical axis and its title on the
  // left; values, title and legend below; the title above.
  const double sy = axes_.yStep > 0 ? axes_.yStep : axisTickStep(y1 - y0);
  double widest = 0;
  for (double y = std::ceil(y0 / sy) * sy; y <= y1 + 1e-9; y += sy)
    widest = std::max(widest, fm.horizontalAdvance(axisTickText(y, sy)));
  marginLeft_ = framePad + widest + 6 + (axes_.leftTitle.isEmpty() ? 0 : fm.height() + 2);
  QGraphicsItemGroup* right = axes_.rightSeries ? layer(qstr(layerName(*axes_.rightSeries))) : nullptr;
  marginRight_ = right ? framePad + fm.horizontalAdvance(axisTickText(axes_.rightMaximum, 1)) + 6 +
                             (axes_.rightTitle.isEmpty() ? 0 : fm.height() + 2)
                       : 12;
  marginBottom_ = 6 + fm.height() + (axes_.bottomTitle.isEmpty() ? 0 : fm.height() + 2) + legendHeight(v.width()) + 2;
  marginTop_ = 10;
  if (!axes_.title.isEmpty()) {
    QFont tf = font();
    if (axes_.titlePointSize > 0) tf.setPointSize(axes_.titlePointSize);
    const int lines = static_cast<int>(axes_.title.trimmed().split(QLatin1Char('\n')).size());
    marginTop_ += lines * QFontMetricsF(tf).height();
  }
  const QRectF plot = plotRect();
  if (plot.width() < 10 || plot.height() < 10) return;
  // Room for the markers at the ends of the data: the data ranges grow so
  // that each end lies `markerRoom` pixels inside the plot area.
  const auto pad = [](double lo, double hi, double dataLo, double dataHi, double pixels) {
    const double room = markerRoom * (hi - lo) / std::max(1.0, pixels - 2 * markerRoom);
    return std::pair{std::min(lo, dataLo - room), std::max(hi, dataHi + room)};
  };
  if (hasData_) {
    std::tie(x0, x1) = pad(x0, x1, dataBounds_.left(), dataBounds_.right(), plot.width());
    std::tie(y0, y1) = pad(y0, y1, -dataBounds_.bottom(), -dataBounds_.top(), plot.height());
  }
  const double sx = plot.width() / (x1 - x0), syScale = plot.height() / (y1 - y0);
  setTransform(QTransform::fromScale(sx, syScale));
  // The right axis runs from 0 to its maximum a marker's room below the top.
  if (right && axes_.rightMaximum > 0) {
    rightScale_ = std::max(1e-9, y1 - markerRoom / syScale) / axes_.rightMaximum;
    right->setTransform(QTransform::fromScale(1, rightScale_));
  }
  // The viewport's centre shows the scene point that puts the ranges on the plot area.
  const QPointF centre(x0 + (v.width() / 2 - plot.left()) / sx, -y1 + (v.height() / 2 - plot.top()) / syScale);
  const QRectF need(QPointF(x0, -y1), QPointF(x1, -y0));
  const QRectF scene = sceneRect();
  if (!scene.contains(need.adjusted(-v.width() / sx, -v.height() / syScale, v.width() / sx, v.height() / syScale)))
    setSceneRect(scene.united(need.adjusted(-2 * need.width() - v.width() / sx, -2 * need.height() - v.height() / syScale,
                                            2 * need.width() + v.width() / sx, 2 * need.height() + v.height() / syScale)));
  centerOn(centre);
}

QRectF PlotView::visibleAxes() const {
  const QRectF plot = plotRect();
  const QTransform inv = viewportTransform().inverted();
  const QPointF p0 = inv.map(plot.topLeft()), p1 = inv.map(plot.bottomRight());
  return QRectF(QPointF(p0.x(), -p1.y()), QPointF(p1.x(), -p0.y()));
}

void PlotView::drawBackground(QPainter* painter, const QRectF& rect) {
  QGraphicsView::drawBackground(painter, rect);
  if (!chart_) return;
  // Light grid lines at the vertical axis's ticks, under the series.
  const QRectF plot = plotRect();
  const QRectF ax = visibleAxes();
  const double sy = axes_.yStep > 0 && plot.height() / (ax.height() / axes_.yStep) >= 16 ? axes_.yStep : axisTickStep(ax.height());
  const QTransform t = viewportTransform();
  painter->save();
  painter->resetTransform();
  painter->setPen(cosmeticPen(QColor(225, 225, 225), 1));
  for (double y = std::ceil(ax.top() / sy) * sy; y <= ax.bottom() + 1e-9; y += sy) {
    const double py = t.map(QPointF(0, -y)).y();
    painter->drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
  }
  painter->restore();
}

void PlotView::drawForeground(QPainter* painter, const QRectF& rect) {
  QGraphicsView::drawForeground(painter, rect);
  painter->save();
  painter->resetTransform();
  if (chart_) {
    // Nothing is drawn outside the plot area: the frame covers it.
    const QRectF plot = plotRect();
    QPainterPath outside;
    outside.addRect(QRectF(viewport()->rect()));
    QPainterPath inside;
    inside.addRect(plot);
    painter->fillPath(outside.subtracted(inside), backgroundBrush());
    painter->setClipRect(plot);
  }
  drawLabels(*painter);
  painter->setClipping(false);
  if (chart_) drawChartFrame(*painter);
  painter->restore();
}

void PlotView::drawChartFrame(QPainter& p) {
  const QRectF plot = plotRect();
  const QRectF ax = visibleAxes();
  const QTransform t = viewportTransform();
  const QFontMetricsF fm(font());
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(QColor(128, 128, 128), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(plot);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::black);
  // The horizontal axis: ticks at round steps with their values.
  const double sx = axisTickStep(ax.width());
  for (double x = std::ceil(ax.left() / sx) * sx; x <= ax.right() + 1e-9; x += sx) {
    const double px = t.map(QPointF(x, 0)).x();
    p.drawLine(QPointF(px, plot.bottom()), QPointF(px, plot.bottom() + 4));
    const QString text = axisTickText(x, sx);
    p.drawText(QPointF(px - fm.horizontalAdvance(text) / 2, plot.bottom() + 4 + fm.ascent()), text);
  }
  const double sy = axes_.yStep > 0 && plot.height() / (ax.height() / axes_.yStep) >= 16 ? axes_.yStep : axisTickStep(ax.height());
  for (double y = std::ceil(ax.top() / sy) * sy; y <= ax.bottom() + 1e-9; y += sy) {
    const double py = t.map(QPointF(0, -y)).y();
    p.drawLine(QPointF(plot.left() - 4, py), QPointF(plot.left(), py));
    const QString text = axisTickText(y, sy);
    p.drawText(QPointF(plot.left() - 6 - fm.horizontalAdvance(text), py + fm.ascent() / 2 - 1), text);
  }
  // The right axis of a series drawn on its own scale.
  if (axes_.rightSeries && layer(qstr(layerName(*axes_.rightSeries))) && axes_.rightMaximum > 0) {
    const double step = axisTickStep(axes_.rightMaximum);
    for (double r = 0; r <= axes_.rightMaximum + 1e-9; r += step) {
      const double py = t.map(QPointF(0, -r * rightScale_)).y();
      if (py < plot.top() - 1 || py > plot.bottom() + 1) continue;
      p.drawLine(QPointF(plot.right(), py), QPointF(plot.right() + 4, py));
      p.drawText(QPointF(plot.right() + 6, py + fm.ascent() / 2 - 1), axisTickText(r, step));
    }
    if (!axes_.rightTitle.isEmpty()) {
      p.save();
      p.translate(viewport()->width() - framePad - fm.descent(),
                  plot.center().y() + fm.horizontalAdvance(axes_.rightTitle) / 2);
      p.rotate(-90);
      p.drawText(QPointF(0, 0), axes_.rightTitle);
      p.restore();
    }
  }
  // The axis titles.
  double below = plot.bottom() + 6 + fm.height();
  if (!axes_.bottomTitle.isEmpty()) {
    p.drawText(QPointF(plot.center().x() - fm.horizontalAdvance(axes_.bottomTitle) / 2, below + fm.ascent()),
               axes_.bottomTitle);
    below += fm.height() + 2;
  }
  if (!axes_.leftTitle.isEmpty()) {
    p.save();
    p.translate(framePad + fm.ascent(), plot.center().y() + fm.horizontalAdvance(axes_.leftTitle) / 2);
    p.rotate(-90);
    p.drawText(QPointF(0, 0), axes_.leftTitle);
    p.restore();
  }
  // The title above the plot area, line by line.
  if (!axes_.title.isEmpty()) {
    QFont tf = font();
    if (axes_.titlePointSize > 0) tf.setPointSize(axes_.titlePointSize);
    const QFontMetricsF tm(tf);
    double y = 4 + tm.ascent();
    for (const QString& line : axes_.title.trimmed().split(QLatin1Char('\n'))) {
      const QColor halo = axes_.titleOutline.isValid() ? axes_.titleOutline : haloColourFor(axes_.titleColour);
      drawHaloText(p, QPointF(viewport()->width() / 2.0 - tm.horizontalAdvance(line) / 2, y), line, tf,
                   axes_.titleColour, halo);
      y += tm.height();
    }
  }
  // The legend, in rows below the axis titles.
  double y = below + 2;
  for (const std::vector<int>& row : legendRows(viewport()->width())) {
    double x = framePad;
    for (int k : row) {
      const LegendEntry& e = legend_[static_cast<std::size_t>(k)];
      const QPointF mid(x + legendSymbol / 2, y + fm.height() / 2);
      p.setPen(QPen(e.colour.darker(150), 1));
      p.setBrush(e.colour);
      switch (e.shape) {
        case LegendEntry::Shape::Dot: p.drawEllipse(mid, markerRadius + 0.5, markerRadius + 0.5); break;
        case LegendEntry::Shape::Band:
          p.drawRect(QRectF(x + 1, mid.y() - 5, legendSymbol - 2, 10));
          break;
        case LegendEntry::Shape::Arrow: {
          p.setPen(QPen(e.colour, 2));
          p.drawLine(QPointF(x, mid.y()), QPointF(x + legendSymbol - 4, mid.y()));
          p.setPen(Qt::NoPen);
          p.drawPolygon(QPolygonF({QPointF(x + legendSymbol, mid.y()), QPointF(x + legendSymbol - 6, mid.y() - 4),
                                   QPointF(x + legendSymbol - 6, mid.y() + 4)}));
          break;
        }
      }
      p.setPen(Qt::black);
      p.drawText(QPointF(x + legendSymbol + 4, y + fm.ascent()), e.text);
      x += legendSymbol + 4 + fm.horizontalAdvance(e.text) + legendGap;
    }
    y += fm.height() + 2;
  }
}

}  // namespace quorvik
