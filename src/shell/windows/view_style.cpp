/*
 * Derives the shell's text styles from the application font, mixes a secondary text colour from a
 * palette, and turns the platform's symbol pixmaps into icons. Fonts are computed at each call, so
 * they follow whatever application font is in force then.
 */
#include "shell/windows/view_style.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

#include <cmath>

#include "platform/symbols/symbol_images.h"

namespace tovalune {

namespace {

// Size factor relative to the application font, and the weight, for one style.
struct StyleMetrics {
    qreal scale;
    QFont::Weight weight;
};

// Headline is the only bold style; headline and body keep the base size, and the others scale it,
// caption to 0.85.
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
    // Reached only for a value outside the enumerators, such as a cast int; it falls back to
    // body's metrics.
    return {1.0, QFont::Normal};
}

} // namespace

QFont fontFor(TextStyle style)
{
    QFont font = QApplication::font();
    const StyleMetrics metric = metrics(style);
    // Only the unit in use is scaled, whichever of point or pixel size is set. A 13 pt font
    // becomes 26 pt for largeTitle; a 12 px font becomes 10 px for caption (12 × 0.85 = 10.2,
    // rounded).
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * metric.scale);
    else if (font.pixelSize() > 0)
        font.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * metric.scale)));
    // The weight is set whether or not a size was scaled.
    font.setWeight(metric.weight);
    return font;
}

QColor secondaryTextColor(const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    // 60% text and 40% window in each channel: white text on a black window gives a 0.6 grey.
    // Alpha is ignored, so the result is opaque.
    constexpr qreal kTextShare = 0.6;
    return QColor::fromRgbF(text.redF() * kTextShare + window.redF() * (1 - kTextShare),
                            text.greenF() * kTextShare + window.greenF() * (1 - kTextShare),
                            text.blueF() * kTextShare + window.blueF() * (1 - kTextShare));
}

void useSecondaryColor(QLabel& label)
{
    // Works on a copy of the label's own palette, so only this label changes and the mix starts
    // from its own colours.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor(palette));
    label.setPalette(palette);
}

QIcon symbolIcon(std::string_view name, int size, const QColor& color)
{
    QIcon icon;
    // One pixmap at 1× and one at 2× device pixel ratio, so the icon has a sharp source on both
    // kinds of screen.
    for (const qreal ratio : {1.0, 2.0})
        icon.addPixmap(platform::symbolPixmap(name, size, color, ratio));
    return icon;
}

QLabel* plainTextLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain text format stops Qt from guessing rich text, so any tags in the text show literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace tovalune
