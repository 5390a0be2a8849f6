#pragma once

// Draws the Radio Stations sidebar: its symbols as every sidebar does, section headers in
// small secondary text with room above them, and the hidden-from-menu marker at the
// trailing edge of a station, in the selection's text colour on the selected row.

#include "platform/desktop/sidebar_symbol_delegate.h"

namespace tovalune::stations {

class StationsSidebarDelegate final : public platform::SidebarSymbolDelegate {
    Q_OBJECT

public:
    explicit StationsSidebarDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace tovalune::stations
