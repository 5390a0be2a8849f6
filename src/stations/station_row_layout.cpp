/*
 * Computes the rectangle of every part of a row in one pass. The handle and logo are placed from
 * the left edge. The menu, play/stop, checkbox and the optional warning are placed from the right
 * edge inwards. The details take whatever width is left between the two runs.
 */
#include "stations/station_row_layout.h"

#include <algorithm>

namespace tovalune::stations {
namespace {

// A square of `size` at `x`, centred vertically in `row`.
QRect centred(const QRect& row, int x, int size)
{
    // Integer division rounds the offset down, so an odd leftover puts the extra pixel below the
    // square: a 61-high row with a 16 square starts it (61 - 16) / 2 = 22 below the top.
    return QRect(x, row.top() + (row.height() - size) / 2, size, size);
}

}  // namespace

StationRowLayout StationRowLayout::of(const QRect& row, bool showsWarning)
{
    StationRowLayout layout;
    int left = row.left() + kHorizontalPadding;
    layout.handle = centred(row, left, kHandleSize);
    // QRect::right() is the last pixel inside the rectangle, so adding 1 gives the first pixel
    // past it before the spacing is added.
    left = layout.handle.right() + 1 + kSpacing;
    layout.logo = centred(row, left, kLogoSize);
    left = layout.logo.right() + 1 + kSpacing;

    // Trailing parts, from the right edge inwards.
    int right = row.right() + 1 - kHorizontalPadding;
    layout.menu = centred(row, right - kButtonSize, kButtonSize);
    right = layout.menu.left() - kSpacing;
    layout.playStop = centred(row, right - kButtonSize, kButtonSize);
    right = layout.playStop.left() - kSpacing;
    layout.checkbox = centred(row, right - kSymbolSize, kSymbolSize);
    right = layout.checkbox.left() - kSpacing;
    if (showsWarning) {
        layout.warning = centred(row, right - kSymbolSize, kSymbolSize);
        right = layout.warning.left() - kSpacing;
    }
    const int top = row.top() + kVerticalPadding;
    // The width is clamped to zero, so a row too narrow for all the trailing parts gets an empty
    // details area rather than a negative width.
    layout.details = QRect(left, top, std::max(0, right - left), row.height() - 2 * kVerticalPadding);
    return layout;
}

}  // namespace tovalune::stations
