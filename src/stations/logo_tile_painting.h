#pragma once

// Paints a station's logo tile in a list row: a cached thumbnail, else a load that repaints
// the row when it arrives (only painted rows load), with the generated placeholder meanwhile.

#include <QPersistentModelIndex>
#include <QRect>

#include <optional>
#include <string>

#include "net/url.h"

class QAbstractItemView;
class QPainter;
class QStyleOptionViewItem;

namespace tovalune::stations {

struct LogoTile {
    std::optional<net::Url> logoURL;
    // Seeds the placeholder artwork.
    std::string name;
    int size = 44;
    int cornerRadius = 8;
};

void paintLogoTile(QPainter& painter, const QRect& square, const LogoTile& tile, const QModelIndex& index,
                   const QStyleOptionViewItem& option, QAbstractItemView& view);

}  // namespace tovalune::stations
