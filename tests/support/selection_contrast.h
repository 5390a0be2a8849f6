#pragma once

// Reading how a selected row was drawn: palettes with a blue selection and white
// selected text, and the lightest pixel of an area, which on such a selection is a
// stroke of whatever was drawn in the selected-text colour.

#include <QImage>
#include <QPalette>
#include <QRect>

#include <algorithm>

namespace tovalune::test {

inline QPalette selectionPalette(bool dark)
{
    QPalette palette;
    const QColor text = dark ? QColor(0xEE, 0xEE, 0xEE) : QColor(0x1A, 0x1A, 0x1A);
    const QColor base = dark ? QColor(0x1F, 0x1F, 0x22) : Qt::white;
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, base);
    palette.setColor(QPalette::Window, dark ? QColor(0x2B, 0x2B, 0x2E) : QColor(0xEF, 0xEF, 0xEF));
    palette.setColor(QPalette::Highlight, dark ? QColor(0x2F, 0x6F, 0xD0) : QColor(0x30, 0x8C, 0xC6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// The largest of the pixels' smallest colour channel: 255 where something is pure white.
inline int lightestLevel(const QImage& image, const QRect& area)
{
    int lightest = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            lightest = std::max(lightest, std::min({pixel.red(), pixel.green(), pixel.blue()}));
        }
    }
    return lightest;
}

}  // namespace tovalune::test
