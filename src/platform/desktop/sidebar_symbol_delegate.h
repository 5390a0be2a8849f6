#pragma once

// Draws the rows of the windows' sidebars one way in every sidebar: their symbols at 16
// points, in a grey that reads as secondary on light and dark windows, and on the selected
// row in the selection's text colour, so they stay legible on it; and room around each row. A row names its symbol in
// kSidebarSymbolRole; a row that brings an icon of its own instead (a warning) keeps that
// icon's colours, selected or not.

#include <QColor>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>
#include <string_view>

namespace tovalune::platform {

inline constexpr int kSidebarSymbolSize = 16;
// Added to a row's height.
inline constexpr int kSidebarRowPadding = 8;
// The symbol's name, a QString. Above the roles that the sidebar models number from Qt::UserRole.
inline constexpr int kSidebarSymbolRole = Qt::UserRole + 100;

// A symbol by name, `size` × `size` device-independent pixels in `colour`; null when unknown.
using SidebarSymbolSource =
    std::function<QPixmap(std::string_view name, int size, const QColor& colour, qreal devicePixelRatio)>;

// The grey of sidebar symbols off the selection.
QColor sidebarSymbolTone();

// `tone` off the selection; the selection's text colour on the selected row.
QColor sidebarSymbolColour(const QStyleOptionViewItem& option, const QColor& tone = sidebarSymbolTone());

class SidebarSymbolDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit SidebarSymbolDelegate(SidebarSymbolSource symbols, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    SidebarSymbolSource symbols_;
};

} // namespace tovalune::platform
