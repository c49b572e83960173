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
#include <QStyleOptionGraphicsItem>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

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

// Draws `label` centred on the item in screen pixels, when the item is wide
// enough on screen for it and for the text.
void paintLabel(QPainter* painter, const QRectF& rect, const QString& label) {
  const QTransform t = painter->worldTransform();
  const QRectF onScreen = t.mapRect(rect);
  if (onScreen.width() < PlotView::labelMinimumPixels) return;
  // A label wider than its symbol would run into its neighbours' labels.
  if (painter->fontMetrics().horizontalAdvance(label) > onScreen.width() - 2) return;
  painter->save();
  painter->resetTransform();
  painter->setPen(Qt::black);
  painter->drawText(onScreen, Qt::AlignCenter, label);
  painter->restore();
}

// Squares and circles that carry their label and draw it over themselves
// once the zoom leaves room for it.
class LabelledRectItem : public QGraphicsRectItem {
 public:
  using QGraphicsRectItem::QGraphicsRectItem;
  QString label;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override {
    QGraphicsRectItem::paint(painter, option, widget);
    if (!label.isEmpty()) paintLabel(painter, rect(), label);
  }
};

class LabelledEllipseItem : public QGraphicsEllipseItem {
 public:
  using QGraphicsEllipseItem::QGraphicsEllipseItem;
  QString label;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override {
    QGraphicsEllipseItem::paint(painter, option, widget);
    if (!label.isEmpty()) paintLabel(painter, rect(), label);
  }
};

// A layer of many circles, markers or squares drawn by one graphics item:
// a hundred thousand stems as separate items cost seconds to draw; drawn
// together, grouped by colour, they cost milliseconds. Labels and picking
// work as for single items.
class BatchLayerItem : public QGraphicsItem {
 public:
  BatchLayerItem(SeriesKind kind, const std::vector<TSeriesItem>& items, bool labelled, const QRectF& bounds)
      : kind_(kind), labelled_(labelled), bounds_(bounds) {
    symbols_.reserve(items.size());
    for (const TSeriesItem& it : items) {
      Symbol sym;
      sym.centre = PlotView::toScene(it.x, it.y);
      sym.size = std::abs(it.x2);
      sym.colour = QColor(it.colour.r, it.colour.g, it.colour.b).rgb();
      if (labelled && !it.label.empty() && it.label != " ") sym.label = qstr(it.label);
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
    if (!labelled_) return;
    for (const Symbol& sym : symbols_) {
      if (sym.label.isEmpty()) continue;
      const double half = kind_ == SeriesKind::Square ? sym.size / 2 : sym.size;
      const QRectF r(sym.centre.x() - half, sym.centre.y() - half, 2 * half, 2 * half);
      if (r.intersects(exposed)) paintLabel(painter, r, sym.label);
    }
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
    QString label;
  };
  SeriesKind kind_;
  bool labelled_;
  QRectF bounds_;
  std::vector<Symbol> symbols_;
  std::vector<size_t> order_;
};

// Layers of more items than this, of circles, markers or squares, are drawn
// by one item.
constexpr size_t batchLayerSize = 2000;

QGraphicsItem* makeItem(SeriesKind kind, const TSeriesItem& it, const TSeriesItem* previous, bool labelled) {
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
      auto* e = new LabelledEllipseItem(p.x() - r, p.y() - r, 2 * r, 2 * r);
      e->setPen(cosmeticPen(colour.darker(150), 1));
      e->setBrush(colour);
      if (labelled && it.label != " ") e->label = qstr(it.label);
      return e;
    }
    case SeriesKind::Square: {
      const double s = std::abs(it.x2);
      auto* r = new LabelledRectItem(p.x() - s / 2, p.y() - s / 2, s, s);
      r->setPen(cosmeticPen(colour.darker(130), 1));
      r->setBrush(colour);
      if (labelled && it.label != " ") r->label = qstr(it.label);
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
      auto* t = new QGraphicsSimpleTextItem(qstr(it.label));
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
      d = old->second;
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
        if (batch) continue;
        QGraphicsItem* item = makeItem(s->kind, it, previous, s->labelsShown);
        item->setData(ItemIndexKey, static_cast<qulonglong>(i));
        if (!it.label.empty() && s->kind != SeriesKind::Text) item->setToolTip(qstr(it.label));
        // Parenting (rather than addToGroup) keeps large layers fast; the
        // group still moves, stacks and hides its items as one.
        item->setParentItem(d.group);
        previous = &it;
      }
      if (batch && d.hasBounds) {
        auto* item = new BatchLayerItem(s->kind, s->items, s->labelsShown, d.bounds);
        item->setData(BatchKey, true);
        item->setParentItem(d.group);
      }
    }
    d.group->setZValue(z++);
    d.group->setOpacity(s->translucent ? 0.35 : 1.0);
    if (s->labelsShown && d.symbolSize > 0) labelGroups_.push_back({qstr(s->name), d.symbolSize});
    if (d.hasBounds) {
      bounds = any ? unite(bounds, d.bounds) : d.bounds;
      any = true;
    }
    layers_.push_back(d.group);
    kept.emplace(s->name, d);
  }
  // Layers no longer drawn go.
  for (auto& [name, d] : drawn_) delete d.group;
  drawn_ = std::move(kept);

  contents_ = any ? bounds : QRectF();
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

}  // namespace quorvik
