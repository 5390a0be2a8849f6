#pragma once

// Draws the Radio Stations sidebar: section headers in small secondary text with room
// above them, and the hidden-from-menu marker at the trailing edge of a station. On a
// selected row the symbols take the selection's text colour, so they stay legible.

#include <QStyledItemDelegate>

namespace tovalune::stations {

class StationsSidebarDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace tovalune::stations
