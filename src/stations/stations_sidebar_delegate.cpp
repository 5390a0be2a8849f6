#include "stations/stations_sidebar_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include "stations/station_symbols.h"
#include "stations/stations_sidebar_model.h"

namespace tovalune::stations {
namespace {

constexpr int kSidebarSpacing = 8;
constexpr int kHiddenMarkerSize = 14;
constexpr int kRowPadding = 8;
// Section headers get room above them.
constexpr int kHeaderPadding = 14;
constexpr double kSidebarTertiaryOpacity = 0.4;
constexpr double kSidebarSecondaryOpacity = 0.6;

bool isSelected(const QStyleOptionViewItem& option) { return option.state.testFlag(QStyle::State_Selected); }

// The marker in the tertiary style; on the selection in the selection's text colour.
QColor markerColour(const QStyleOptionViewItem& option)
{
    if (isSelected(option))
        return option.palette.color(QPalette::HighlightedText);
    QColor colour = option.palette.color(QPalette::Text);
    colour.setAlphaF(kSidebarTertiaryOpacity);
    return colour;
}

// The style tints icons on the selection with the selection's colour; these are drawn as they are.
QIcon untinted(const QIcon& icon)
{
    QIcon pinned;
    for (const QSize& size : icon.availableSizes()) {
        const QPixmap pixmap = icon.pixmap(size);
        pinned.addPixmap(pixmap, QIcon::Normal);
        pinned.addPixmap(pixmap, QIcon::Selected);
    }
    return pinned;
}

}  // namespace

void StationsSidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const bool hidden = index.data(StationsSidebarModel::kHiddenRole).toBool();
    if (hidden) {
        // The selection spans the whole row; the text makes room for the marker.
        QStyleOptionViewItem background = option;
        QStyledItemDelegate::initStyleOption(&background, index);
        background.text.clear();
        background.icon = QIcon();
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    }
    QStyledItemDelegate::paint(painter, option, index);
    if (!hidden)
        return;
    const QRect marker(option.rect.right() - kSidebarSpacing - kHiddenMarkerSize,
                       option.rect.top() + (option.rect.height() - kHiddenMarkerSize) / 2, kHiddenMarkerSize,
                       kHiddenMarkerSize);
    painter->drawPixmap(marker.topLeft(), symbolPixmap("eye.slash", kHiddenMarkerSize, markerColour(option),
                                                       painter->device()->devicePixelRatioF()));
}

QSize StationsSidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const bool header = index.data(StationsSidebarModel::kHeaderRole).toBool();
    size.setHeight(size.height() + (header ? kHeaderPadding : kRowPadding));
    return size;
}

void StationsSidebarDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(StationsSidebarModel::kHiddenRole).toBool())
        option->rect.setRight(option->rect.right() - kHiddenMarkerSize - 2 * kSidebarSpacing);
    if (index.data(StationsSidebarModel::kHeaderRole).toBool()) {
        QColor secondary = option->palette.color(QPalette::Text);
        secondary.setAlphaF(kSidebarSecondaryOpacity);
        option->palette.setColor(QPalette::Text, secondary);
        option->displayAlignment = Qt::AlignLeft | Qt::AlignBottom;
    }
    // On the selection secondary symbols would sink into it: they take its text colour,
    // while warnings keep theirs.
    if (isSelected(*option) && !option->icon.isNull()) {
        const QString symbol = index.data(StationsSidebarModel::kSecondarySymbolRole).toString();
        option->icon = untinted(symbol.isEmpty() ? option->icon
                                                 : symbolIcon(symbol.toStdString(),
                                                              option->palette.color(QPalette::HighlightedText)));
    }
}

}  // namespace tovalune::stations
