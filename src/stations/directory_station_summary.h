#pragma once

// The logo and text lines of a directory station, painted in a list row: the name (with an
// orange warning after it when the directory's last check failed), the location, and a
// caption row of up to three tags and the stream facts; the tags are cut first. Shared by
// the directory results and the station chooser.

#include <QRect>

#include <cstddef>

#include "library/radio_browser_station.h"

class QAbstractItemView;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

namespace tovalune::stations {

struct DirectoryStationSummary {
    static constexpr int kLogoSize = 44;
    static constexpr int kCornerRadius = 8;
    static constexpr int kSpacing = 12;
    static constexpr int kLineSpacing = 3;
    static constexpr int kWarningSize = 13;
    static constexpr int kWarningSpacing = 7;

    const RadioBrowserStation& station;
    std::size_t streamCount = 1;

    // Paints into `rect`, the summary's share of the row.
    void paint(QPainter& painter, const QRect& rect, const QStyleOptionViewItem& option, const QModelIndex& index,
               QAbstractItemView& view) const;
    // Where the warning symbol sits, for its tool tip; empty without one.
    QRect warningRect(const QRect& rect, const QStyleOptionViewItem& option) const;
    // The height the summary needs.
    static int height(const QStyleOptionViewItem& option);
    // The height of a list row around it.
    static int rowHeight(const QStyleOptionViewItem& option);
    static constexpr int kRowPadding = 8;
};

}  // namespace tovalune::stations
