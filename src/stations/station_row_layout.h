#pragma once

// Where each part of a station-list row sits, for a row rectangle: painting and mouse
// hits both use this one layout.

#include <QRect>

namespace tovalune::stations {

struct StationRowLayout {
    QRect handle;
    QRect logo;
    // The name and the two details lines: the clickable area that opens the station.
    QRect details;
    // Empty when the row shows no warning marker.
    QRect warning;
    QRect checkbox;
    QRect playStop;
    QRect menu;

    static constexpr int kVerticalPadding = 4;
    static constexpr int kHorizontalPadding = 8;
    static constexpr int kSpacing = 12;
    static constexpr int kLogoSize = 44;
    static constexpr int kCornerRadius = 8;
    static constexpr int kHandleSize = 16;
    static constexpr int kSymbolSize = 16;
    static constexpr int kButtonSize = 24;
    static constexpr int kRowHeight = kLogoSize + 2 * kVerticalPadding + 8;

    static StationRowLayout of(const QRect& row, bool showsWarning);
};

}  // namespace tovalune::stations
