/*
 * Draws the tool bar's command icons and the application icon with QPainter while the program
 * runs. Each command icon is painted on a new transparent 32 by 32 pixmap by the one drawing
 * function that the enum value picks, and every drawing function works in that 32-unit square. The
 * application icon is drawn three times, at 16, 32 and 64 pixels, by scaling the same 32-unit
 * drawing. The three pixmaps are joined in one QIcon, so that Qt can pick the closest size where
 * the icon is shown.
 */
#include "icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quorvik {

namespace {

// Every drawing coordinate below lies in this square. commandIcon draws in it directly, and
// applicationIcon scales from it.
constexpr int side = 32;

// The transparent fill makes only the drawn shapes show; the contents of a new QPixmap are
// otherwise undefined.
QPixmap canvas() {
  QPixmap pm(side, side);
  pm.fill(Qt::transparent);
  return pm;
}

// The folder is painted back to front: the back panel, then the sheet, then the front flap. The
// flap comes last, so it covers the lower part of the sheet.
void drawOpen(QPainter& p) {
  // A folder with a sheet of production data sticking out.
  p.setPen(QPen(QColor(120, 90, 20), 1.5));
  p.setBrush(QColor(240, 200, 90));
  p.drawRect(QRectF(3, 9, 26, 19));
  p.setBrush(QColor(250, 250, 250));
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.drawRect(QRectF(9, 4, 14, 14));
  p.drawLine(QPointF(12, 8), QPointF(20, 8));
  p.drawLine(QPointF(12, 11), QPointF(20, 11));
  p.setPen(QPen(QColor(120, 90, 20), 1.5));
  p.setBrush(QColor(250, 215, 110));
  // The flap is a four-sided shape whose top edge is shifted 4 units to the right of its bottom
  // edge, from (3, 28) up to (7, 15), so the folder looks opened.
  QPainterPath front;
  front.moveTo(3, 28);
  front.lineTo(7, 15);
  front.lineTo(31, 15);
  front.lineTo(27, 28);
  front.closeSubpath();
  p.drawPath(front);
}

void drawCloseAll(QPainter& p) {
  // Two stacked windows crossed out.
  p.setPen(QPen(QColor(70, 70, 70), 1.5));
  p.setBrush(QColor(220, 225, 235));
  p.drawRect(QRectF(9, 3, 20, 16));
  p.drawRect(QRectF(4, 9, 20, 16));
  // The thick red strokes are drawn after both windows, so the cross lies over them. Round caps
  // soften the ends.
  p.setPen(QPen(QColor(200, 30, 30), 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(8, 13), QPointF(20, 25));
  p.drawLine(QPointF(20, 13), QPointF(8, 25));
}

void drawMonitor(QPainter& p) {
  // An eye over a folder: watching for new files.
  p.setPen(QPen(QColor(120, 90, 20), 1.5));
  p.setBrush(QColor(240, 200, 90));
  p.drawRect(QRectF(3, 17, 26, 12));
  p.setPen(QPen(QColor(30, 60, 120), 2));
  p.setBrush(Qt::white);
  QPainterPath eye;
  eye.moveTo(3, 10);
  // The two quadratic curves share the ends (3, 10) and (29, 10). With control points at y -2 and
  // y 22, each curve peaks halfway, at y 0.25·10 + 0.5·(-2) + 0.25·10 = 4 and at y 16, which gives
  // the eye its almond shape.
  eye.quadTo(16, -2, 29, 10);
  eye.quadTo(16, 22, 3, 10);
  p.drawPath(eye);
  p.setBrush(QColor(30, 110, 60));
  p.drawEllipse(QPointF(16, 10), 4, 4);
}

void drawSort(QPainter& p) {
  // Files sorted into two folders: arrows down into boxes.
  p.setPen(QPen(QColor(120, 90, 20), 1.5));
  p.setBrush(QColor(240, 200, 90));
  p.drawRect(QRectF(2, 20, 12, 9));
  p.drawRect(QRectF(18, 20, 12, 9));
  // Two arrows start from the shared point (16, 3) and end over the two boxes, at (8, 16) and (24,
  // 16). Each head is made of two short strokes.
  p.setPen(QPen(QColor(30, 90, 160), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(16, 3), QPointF(8, 16));
  p.drawLine(QPointF(16, 3), QPointF(24, 16));
  p.drawLine(QPointF(8, 16), QPointF(5, 12));
  p.drawLine(QPointF(8, 16), QPointF(12, 14));
  p.drawLine(QPointF(24, 16), QPointF(27, 12));
  p.drawLine(QPointF(24, 16), QPointF(20, 14));
}

void drawLanguage(QPainter& p) {
  // A globe with a speech bubble.
  p.setPen(QPen(QColor(30, 80, 150), 1.5));
  p.setBrush(QColor(170, 210, 245));
  // The globe is a filled circle of radius 11. It gets one narrower ellipse as a meridian and
  // three latitude lines, all drawn with no brush so that they do not cover the fill.
  p.drawEllipse(QPointF(13, 15), 11, 11);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(13, 15), 5, 11);
  p.drawLine(QPointF(2, 15), QPointF(24, 15));
  p.drawLine(QPointF(4, 9), QPointF(22, 9));
  p.drawLine(QPointF(4, 21), QPointF(22, 21));
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(Qt::white);
  // The speech bubble is drawn after the globe, so it covers the globe's top right. Three dots
  // stand in for its text.
  p.drawRoundedRect(QRectF(18, 2, 13, 10), 3, 3);
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.drawPoint(QPointF(21.5, 7));
  p.drawPoint(QPointF(24.5, 7));
  p.drawPoint(QPointF(27.5, 7));
}

void drawReferenceSystem(QPainter& p) {
  // A grid with a target: coordinates.
  p.setPen(QPen(QColor(150, 150, 150), 1));
  // The grid lines fall at 4, 12, 20 and 28 on both axes, which is i from 4 in steps of 8.
  for (int i = 4; i <= 28; i += 8) {
    p.drawLine(QPointF(i, 2), QPointF(i, 30));
    p.drawLine(QPointF(2, i), QPointF(30, i));
  }
  p.setPen(QPen(QColor(190, 30, 30), 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(16, 16), 8, 8);
  p.drawLine(QPointF(16, 4), QPointF(16, 28));
  p.drawLine(QPointF(4, 16), QPointF(28, 16));
}

}  // namespace

// Each call paints a new pixmap. p.end() finishes the painting before the pixmap is wrapped into
// the icon.
QIcon commandIcon(CommandIcon which) {
  QPixmap pm = canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  switch (which) {
    case CommandIcon::Open: drawOpen(p); break;
    case CommandIcon::CloseAll: drawCloseAll(p); break;
    case CommandIcon::Monitor: drawMonitor(p); break;
    case CommandIcon::Sort: drawSort(p); break;
    case CommandIcon::Language: drawLanguage(p); break;
    case CommandIcon::ReferenceSystem: drawReferenceSystem(p); break;
  }
  p.end();
  return QIcon(pm);
}

// `monitoring` only chooses between the green and the grey colours; the shapes are the same.
QIcon applicationIcon(bool monitoring) {
  QIcon icon;
  for (int size : {16, 32, 64}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling by size/32 lets the same 32-unit coordinates fill each pixmap: 0.5 for 16 pixels,
    // 2.0 for 64.
    p.scale(size / 32.0, size / 32.0);
    // A conifer on a round ground.
    const QColor ground = monitoring ? QColor(40, 150, 60) : QColor(130, 130, 130);
    const QColor tree = monitoring ? QColor(20, 90, 30) : QColor(70, 70, 70);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawEllipse(QRectF(1, 1, 30, 30));
    p.setBrush(tree);
    QPolygonF crown;
    crown << QPointF(16, 4) << QPointF(25, 22) << QPointF(7, 22);
    p.drawPolygon(crown);
    p.setBrush(QColor(110, 70, 30));
    p.drawRect(QRectF(14, 22, 4, 6));
    // The painter is ended before the pixmap is added to the icon, so that the painting is
    // complete.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

}  // namespace quorvik
