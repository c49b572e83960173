#pragma once
// Text drawn with a halo: the glyphs' outline is stroked in a contrasting
// colour under the fill, so that a label stays readable on any colour under
// it (yellow area labels on green or olive squares, a strip road's number on
// the road itself).
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QString>

namespace quorvik {

// The halo colour for text of colour `fill`: near black around light text,
// white around dark text.
inline QColor haloColourFor(const QColor& fill) {
  const double luminance = 0.299 * fill.redF() + 0.587 * fill.greenF() + 0.114 * fill.blueF();
  return luminance > 0.5 ? QColor(20, 20, 20) : QColor(255, 255, 255);
}

// Draws `text` with its baseline starting at `baseline` (painter units) in
// `fill`, over a halo `haloWidth` pixels wide in `halo`.
inline void drawHaloText(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& font,
                         const QColor& fill, const QColor& halo, double haloWidth = 3) {
  QPainterPath path;
  path.addText(baseline, font, text);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(halo, haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.strokePath(path, pen);
  // The glyphs themselves as text, crisp at small sizes.
  painter.setFont(font);
  painter.setPen(fill);
  painter.drawText(baseline, text);
  painter.restore();
}

inline void drawHaloText(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& font,
                         const QColor& fill) {
  drawHaloText(painter, baseline, text, font, fill, haloColourFor(fill));
}

}  // namespace quorvik
