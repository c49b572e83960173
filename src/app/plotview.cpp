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
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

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
// enough on screen for it.
void paintLabel(QPainter* painter, const QRectF& rect, const QString& label) {
  const QTransform t = painter->worldTransform();
  const QRectF onScreen = t.mapRect(rect);
  if (onScreen.width() < PlotView::labelMinimumPixels) return;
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

void PlotView::setSeries(const TSeriesSet& series) {
  scene_->clear();
  background_ = nullptr;
  layers_.clear();
  labelGroups_.clear();
  int z = 0;
  for (const TSeries* s : series.inOrder()) {
    if (!s->active || s->view != view_) continue;  // other views are drawn on their own charts
    auto* group = new QGraphicsItemGroup;
    group->setData(SeriesNameKey, qstr(s->name));
    group->setZValue(z++);
    if (s->translucent) group->setOpacity(0.35);
    scene_->addItem(group);
    const TSeriesItem* previous = nullptr;
    double symbolSize = 0;
    for (size_t i = 0; i < s->items.size(); ++i) {
      const TSeriesItem& it = s->items[i];
      QGraphicsItem* item = makeItem(s->kind, it, previous, s->labelsShown);
      item->setData(ItemIndexKey, static_cast<qulonglong>(i));
      if (!it.label.empty() && s->kind != SeriesKind::Text) item->setToolTip(qstr(it.label));
      // Parenting (rather than addToGroup) keeps large layers fast; the
      // group still moves, stacks and hides its items as one.
      item->setParentItem(group);
      previous = &it;
      if (s->kind == SeriesKind::Square) symbolSize = std::max(symbolSize, std::abs(it.x2));
      if (s->kind == SeriesKind::Bubble) symbolSize = std::max(symbolSize, 2 * std::abs(it.x2));
    }
    if (s->labelsShown && symbolSize > 0) labelGroups_.push_back({qstr(s->name), symbolSize});
    layers_.push_back(group);
  }
  if (!backgroundImage_.isNull()) {
    background_ = scene_->addPixmap(QPixmap::fromImage(backgroundImage_));
    // Pixel (u, v) lies at map (e, n); the scene's y is minus the northing.
    background_->setTransform(backgroundPlacement_ * QTransform(1, 0, 0, -1, 0, 0));
    background_->setZValue(-1);
    background_->setTransformationMode(Qt::SmoothTransformation);
  }

  contents_ = scene_->itemsBoundingRect();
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
  for (QGraphicsItem* item : items(event->position().toPoint())) {
    QGraphicsItem* group = item->parentItem();
    if (!group || !group->data(SeriesNameKey).isValid() || !item->data(ItemIndexKey).isValid()) continue;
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
