/*
 * Draws the history views' symbols with QPainter paths and lines inside a given box. Every
 * coordinate is a fraction of the box's width or height, so one shape serves any size. paintSymbol
 * picks the shape by name and saves and restores the painter around it, so the caller's pen, brush
 * and hints come back unchanged. symbolIcon renders through paintSymbol into a pixmap at double
 * resolution.
 */
#include "history/history_symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace tovalune {

namespace {

// The path runs from the bottom tip up the left lobe to the centre dip, then over the right lobe
// and back down, in four cubic curves. The control points at -0.02 and 1.02 of the width lie just
// outside the box.
QPainterPath heartPath(const QRectF& box) {
  const double w = box.width();
  const double h = box.height();
  const double x = box.left();
  const double y = box.top();
  QPainterPath path;
  path.moveTo(x + 0.5 * w, y + 0.92 * h);
  path.cubicTo(x + 0.1 * w, y + 0.62 * h, x - 0.02 * w, y + 0.38 * h, x + 0.1 * w, y + 0.2 * h);
  path.cubicTo(x + 0.22 * w, y + 0.02 * h, x + 0.44 * w, y + 0.06 * h, x + 0.5 * w, y + 0.24 * h);
  path.cubicTo(x + 0.56 * w, y + 0.06 * h, x + 0.78 * w, y + 0.02 * h, x + 0.9 * w, y + 0.2 * h);
  path.cubicTo(x + 1.02 * w, y + 0.38 * h, x + 0.9 * w, y + 0.62 * h, x + 0.5 * w, y + 0.92 * h);
  path.closeSubpath();
  return path;
}

QPen linePen(const QColor& colour, const QRectF& box) {
  // The stroke width is a eleventh of the box width, but never below 1.2: a 16-wide box gives
  // about 1.45, and an 11-wide box gives 1.2.
  return QPen(colour, std::max(1.2, box.width() / 11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void paintOpenApp(QPainter& painter, const QRectF& box, const QColor& colour) {
  // The frame is inset by a tenth of the box on each side, and its corner radius is 22% of the
  // frame width.
  const QRectF frame = box.adjusted(box.width() * 0.1, box.height() * 0.1, -box.width() * 0.1, -box.height() * 0.1);
  painter.setPen(linePen(colour, box));
  painter.setBrush(Qt::NoBrush);
  const double radius = frame.width() * 0.22;
  painter.drawRoundedRect(frame, radius, radius);
  // The arrow shaft runs from the lower left to the upper right. The two lines after it, each 30%
  // of the frame, form its head along the top and the right.
  const QPointF from(frame.left() + frame.width() * 0.32, frame.bottom() - frame.height() * 0.32);
  const QPointF to(frame.right() - frame.width() * 0.3, frame.top() + frame.height() * 0.3);
  painter.drawLine(from, to);
  painter.drawLine(to, QPointF(to.x() - frame.width() * 0.3, to.y()));
  painter.drawLine(to, QPointF(to.x(), to.y() + frame.height() * 0.3));
}

void paintMusicNote(QPainter& painter, const QRectF& box, const QColor& colour) {
  const double w = box.width();
  const double h = box.height();
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  // A filled oval forms the note head; the stem rises from it, and the flag slants right from the
  // stem's top.
  painter.drawEllipse(QRectF(box.left() + 0.18 * w, box.top() + 0.62 * h, 0.36 * w, 0.28 * h));
  painter.setPen(linePen(colour, box));
  const QPointF stemTop(box.left() + 0.52 * w, box.top() + 0.1 * h);
  painter.drawLine(QPointF(box.left() + 0.52 * w, box.top() + 0.76 * h), stemTop);
  painter.drawLine(stemTop, QPointF(box.left() + 0.82 * w, box.top() + 0.28 * h));
}

void paintWaveform(QPainter& painter, const QRectF& box, const QColor& colour) {
  painter.setPen(linePen(colour, box));
  // There are six bars, one at each seventh of the width, centred vertically. With a box 20 high,
  // the third bar (0.9) spans 18 units.
  constexpr double kHeights[] = {0.3, 0.6, 0.9, 0.5, 0.75, 0.35};
  const double step = box.width() / 7;
  for (int i = 0; i < 6; ++i) {
    const double x = box.left() + step * (i + 1);
    const double half = box.height() * kHeights[i] / 2;
    painter.drawLine(QPointF(x, box.center().y() - half), QPointF(x, box.center().y() + half));
  }
}

void paintMagnifyingGlass(QPainter& painter, const QRectF& box, const QColor& colour) {
  painter.setPen(linePen(colour, box));
  painter.setBrush(Qt::NoBrush);
  const double d = box.width() * 0.6;
  const QRectF lens(box.left() + box.width() * 0.1, box.top() + box.height() * 0.1, d, d);
  painter.drawEllipse(lens);
  // The handle starts on the lens rim at 45 degrees, radius times sqrt(0.5) along each axis. A
  // 16-wide box gives d = 9.6 and an offset of about 3.39.
  const double offset = d / 2 * std::sqrt(0.5);
  painter.drawLine(lens.center() + QPointF(offset, offset),
                   QPointF(box.right() - box.width() * 0.1, box.bottom() - box.height() * 0.1));
}

void paintPlay(QPainter& painter, const QRectF& box, const QColor& colour) {
  QPainterPath path;
  path.moveTo(box.left() + 0.25 * box.width(), box.top() + 0.15 * box.height());
  path.lineTo(box.right() - 0.15 * box.width(), box.center().y());
  path.lineTo(box.left() + 0.25 * box.width(), box.bottom() - 0.15 * box.height());
  path.closeSubpath();
  // fillPath fills the triangle without using the pen.
  painter.fillPath(path, colour);
}

void paintTrash(QPainter& painter, const QRectF& box, const QColor& colour) {
  const double w = box.width();
  const double h = box.height();
  painter.setPen(linePen(colour, box));
  painter.setBrush(Qt::NoBrush);
  // A lid line and a shorter handle line above it come first, then the body as a rounded
  // rectangle.
  painter.drawLine(QPointF(box.left() + 0.15 * w, box.top() + 0.25 * h), QPointF(box.right() - 0.15 * w, box.top() + 0.25 * h));
  painter.drawLine(QPointF(box.left() + 0.4 * w, box.top() + 0.12 * h), QPointF(box.right() - 0.4 * w, box.top() + 0.12 * h));
  painter.drawRoundedRect(QRectF(box.left() + 0.25 * w, box.top() + 0.25 * h, 0.5 * w, 0.65 * h), 0.08 * w, 0.08 * w);
}

void paintClock(QPainter& painter, const QRectF& box, const QColor& colour) {
  const QRectF face = box.adjusted(box.width() * 0.12, box.height() * 0.12, -box.width() * 0.12, -box.height() * 0.12);
  painter.setPen(linePen(colour, box));
  painter.setBrush(Qt::NoBrush);
  // QPainter arc angles are in sixteenths of a degree. The sweep starts at 120 degrees and runs
  // 300, leaving a 60-degree gap.
  constexpr int kDegree = 16;
  painter.drawArc(face, 120 * kDegree, 300 * kDegree);
  painter.drawLine(face.center(), QPointF(face.center().x(), face.top() + face.height() * 0.22));
  painter.drawLine(face.center(), QPointF(face.center().x() + face.width() * 0.22, face.center().y()));
}

}  // namespace

void paintSymbol(QPainter& painter, const QRectF& box, std::string_view symbol, const QColor& colour) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // An unknown name matches no branch and draws nothing; the painter is still restored.
  if (symbol == "heart.fill") {
    painter.fillPath(heartPath(box), colour);
  } else if (symbol == "heart") {
    painter.setPen(linePen(colour, box));
    painter.setBrush(Qt::NoBrush);
    // The outline is inset by a sixteenth of the width on each side, which is 1 unit for a 16-wide
    // box.
    const double inset = box.width() / 16;
    painter.drawPath(heartPath(box.adjusted(inset, inset, -inset, -inset)));
  } else if (symbol == "arrow.up.forward.app") {
    paintOpenApp(painter, box, colour);
  } else if (symbol == "music.note") {
    paintMusicNote(painter, box, colour);
  } else if (symbol == "waveform") {
    paintWaveform(painter, box, colour);
  } else if (symbol == "play.fill") {
    paintPlay(painter, box, colour);
  } else if (symbol == "trash") {
    paintTrash(painter, box, colour);
  } else if (symbol == "clock.arrow.circlepath") {
    paintClock(painter, box, colour);
  } else if (symbol == "magnifyingglass") {
    paintMagnifyingGlass(painter, box, colour);
  }
  painter.restore();
}

QIcon symbolIcon(std::string_view symbol, const QColor& colour, int size) {
  constexpr int kScale = 2;
  // The pixmap has twice the pixels with a device pixel ratio of 2, so drawing in logical units
  // fills it: size 16 gives a 32 by 32 pixmap painted through a 16 by 16 box.
  QPixmap pixmap(size * kScale, size * kScale);
  pixmap.setDevicePixelRatio(kScale);
  // The pixmap is cleared to transparent first, so only the symbol itself is opaque.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintSymbol(painter, QRectF(0, 0, size, size), symbol, colour);
  // The painter is ended before the pixmap is turned into an icon.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace tovalune
