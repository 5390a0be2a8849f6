/*
 * Gives the shell its shared look: fonts scaled from the application font for each text style, a
 * secondary text colour blended from the palette, plain-text labels, and symbol icons drawn with
 * QPainter. Each symbol is drawn by its own function on a 24-unit grid. symbolPixmap scales that
 * grid to the requested size and picks the drawing by name, and symbolIcon bundles 1x and 2x
 * pixmaps.
 */
#include "shell/view_style.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>

namespace tovalune {

namespace {

// A text style's size as a multiple of the application font's size, together with its weight.
struct StyleMetrics {
    qreal scale;
    QFont::Weight weight;
};

// For example, an application font of 10 pt gives 15.5 pt for title and 8.5 pt for caption.
StyleMetrics metrics(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle:
        return {2.0, QFont::Normal};
    case TextStyle::title:
        return {1.55, QFont::Normal};
    case TextStyle::title2:
        return {1.35, QFont::Normal};
    case TextStyle::title3:
        return {1.2, QFont::Normal};
    case TextStyle::headline:
        return {1.0, QFont::Bold};
    case TextStyle::subheadline:
        return {0.92, QFont::Normal};
    case TextStyle::body:
        return {1.0, QFont::Normal};
    case TextStyle::callout:
        return {0.95, QFont::Normal};
    case TextStyle::caption:
        return {0.85, QFont::Normal};
    }
    // Reached only for a value outside the listed enumerators; such a value is rendered like body.
    return {1.0, QFont::Normal};
}

// Every symbol is drawn on a 24 × 24 grid.
constexpr qreal kGrid = 24.0;

// The centre dot is filled with the brush the caller set, and the arcs are stroked with no fill.
void drawRadioWaves(QPainter& painter, QPen pen)
{
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(12, 12), 2.6, 2.6);
    painter.setBrush(Qt::NoBrush);
    pen.setWidthF(2.0);
    painter.setPen(pen);
    for (const qreal radius : {6.0, 10.0}) {
        const QRectF circle(12 - radius, 12 - radius, 2 * radius, 2 * radius);
        // Qt measures arc angles in sixteenths of a degree, so this is the right arc from −40° to
        // 40°, and the next call is the left arc from 140° to 220°.
        painter.drawArc(circle, -40 * 16, 80 * 16);
        painter.drawArc(circle, 140 * 16, 80 * 16);
    }
}

// The flag lines are stroked. The note head is filled with the caller's brush, because the pen is
// turned off before the head is drawn.
void drawMusicNoteList(QPainter& painter, QPen pen)
{
    pen.setWidthF(2.0);
    painter.setPen(pen);
    painter.drawLine(QPointF(3, 5), QPointF(11, 5));
    painter.drawLine(QPointF(3, 10), QPointF(11, 10));
    painter.drawLine(QPointF(3, 15), QPointF(8, 15));
    painter.drawLine(QPointF(19, 4), QPointF(19, 17));
    painter.drawLine(QPointF(19, 4), QPointF(22, 6));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(16.2, 18), 3.2, 2.6);
}

// Filled only, with the caller's brush; the outline is a closed path that is symmetric around x =
// 12.
void drawHeart(QPainter& painter)
{
    QPainterPath heart;
    heart.moveTo(12, 20.5);
    heart.cubicTo(4, 15, 2, 11, 2.5, 8);
    heart.cubicTo(3, 4.5, 6, 3, 8, 3.2);
    heart.cubicTo(10, 3.4, 11.3, 4.6, 12, 6);
    heart.cubicTo(12.7, 4.6, 14, 3.4, 16, 3.2);
    heart.cubicTo(18, 3, 21, 4.5, 21.5, 8);
    heart.cubicTo(22, 11, 20, 15, 12, 20.5);
    painter.setPen(Qt::NoPen);
    painter.drawPath(heart);
}

void drawCheckmark(QPainter& painter, QPen pen)
{
    pen.setWidthF(2.4);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF({QPointF(4.5, 12.5), QPointF(9.5, 17.5), QPointF(19.5, 6.5)}));
}

// Only the back page's left and bottom edges are drawn, stopping short of the front page, so the
// back page reads as lying behind it.
void drawDocOnDoc(QPainter& painter, QPen pen)
{
    pen.setWidthF(1.6);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(8, 3, 12, 14), 2, 2);
    painter.drawPolyline(QPolygonF({QPointF(16, 20), QPointF(16, 21), QPointF(4, 21), QPointF(4, 7), QPointF(5, 7)}));
}

void drawArrowOutOfSquare(QPainter& painter, QPen pen)
{
    pen.setWidthF(1.6);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(3, 3, 18, 18), 4, 4);
    // A diagonal shaft from the lower left, topped by a right-angled head at the upper right
    // corner.
    painter.drawLine(QPointF(9, 15), QPointF(15.5, 8.5));
    painter.drawPolyline(QPolygonF({QPointF(10, 8.5), QPointF(15.5, 8.5), QPointF(15.5, 14)}));
}

void drawCloudWithArrow(QPainter& painter, QPen pen)
{
    pen.setWidthF(1.6);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath cloud;
    cloud.moveTo(7, 18);
    cloud.cubicTo(3, 18, 2, 14.5, 3.5, 12.5);
    cloud.cubicTo(4.5, 11, 6, 10.5, 7, 10.7);
    cloud.cubicTo(7.5, 6.5, 11, 4.5, 14, 5);
    cloud.cubicTo(17, 5.5, 18.5, 8, 18.6, 10.3);
    cloud.cubicTo(21, 10.5, 22.5, 12.5, 22, 15);
    cloud.cubicTo(21.5, 17, 20, 18, 17.5, 18);
    painter.drawPath(cloud);
    // The downward arrow sits inside the cloud outline; its head tip at y = 16.8 overshoots the
    // shaft end so the round caps meet.
    painter.drawLine(QPointF(12.3, 9.5), QPointF(12.3, 16.5));
    painter.drawPolyline(QPolygonF({QPointF(9.5, 14), QPointF(12.3, 16.8), QPointF(15.1, 14)}));
}

} // namespace

// A font whose size is set in points is scaled in points, and one set in pixels is scaled in
// pixels and rounded. A 13 px font at caption becomes 11.05, which rounds to 11 px. A font with
// neither size keeps its size and only takes the weight.
QFont fontFor(TextStyle style)
{
    QFont font = QApplication::font();
    const StyleMetrics metric = metrics(style);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * metric.scale);
    else if (font.pixelSize() > 0)
        font.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * metric.scale)));
    font.setWeight(metric.weight);
    return font;
}

// Mixes 60 % text with 40 % background. Black text on a white window gives a grey of 0.4 in each
// channel.
QColor secondaryTextColor(const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    constexpr qreal kTextShare = 0.6;
    return QColor::fromRgbF(text.redF() * kTextShare + window.redF() * (1 - kTextShare),
                            text.greenF() * kTextShare + window.greenF() * (1 - kTextShare),
                            text.blueF() * kTextShare + window.blueF() * (1 - kTextShare));
}

void useSecondaryColor(QLabel& label)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor(palette));
    label.setPalette(palette);
}

// The backing store holds physical pixels: size 16 at ratio 1.5 gives 24 × 24. The painter then
// works in logical units, so its scale only maps the 24-unit grid onto size. An unrecognised name
// leaves the pixmap transparent.
QPixmap symbolPixmap(std::string_view name, int size, const QColor& color, qreal devicePixelRatio)
{
    QPixmap pixmap(static_cast<int>(std::ceil(size * devicePixelRatio)),
                   static_cast<int>(std::ceil(size * devicePixelRatio)));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / kGrid, size / kGrid);
    QPen pen(color);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // The brush is set to the colour so that filled shapes use it; the drawers that only stroke
    // switch it off themselves.
    painter.setBrush(color);
    if (name == "dot.radiowaves.left.and.right")
        drawRadioWaves(painter, pen);
    else if (name == "music.note.list")
        drawMusicNoteList(painter, pen);
    else if (name == "heart")
        drawHeart(painter);
    else if (name == "checkmark")
        drawCheckmark(painter, pen);
    else if (name == "doc.on.doc")
        drawDocOnDoc(painter, pen);
    else if (name == "arrow.up.forward.square")
        drawArrowOutOfSquare(painter, pen);
    else if (name == "icloud.and.arrow.down")
        drawCloudWithArrow(painter, pen);
    return pixmap;
}

QIcon symbolIcon(std::string_view name, int size, const QColor& color)
{
    QIcon icon;
    // The 1x and 2x pixmaps let the icon supply a sharp image on both standard and high-density
    // screens.
    for (const qreal ratio : {1.0, 2.0})
        icon.addPixmap(symbolPixmap(name, size, color, ratio));
    return icon;
}

QLabel* plainTextLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain text, so angle brackets or entities in station or song data are shown as typed instead
    // of being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace tovalune
