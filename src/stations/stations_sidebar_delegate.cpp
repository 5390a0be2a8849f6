/*
 * Paints the stations sidebar on top of the shared symbol delegate, handing it the station symbol
 * loader. For a hidden station, initStyleOption narrows the item rectangle so the base paint
 * leaves room at the trailing edge. paint then draws the selection panel across the full row first
 * and puts the eye-slash marker in that room. Header rows grow by swapping the row padding for
 * header padding, and their text is dimmed and bottom-aligned.
 */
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
// Section headers get this room above them in place of a row's padding.
constexpr int kHeaderPadding = 14;
constexpr double kSidebarTertiaryOpacity = 0.4;
constexpr double kSidebarSecondaryOpacity = 0.6;

// The marker in the tertiary style.
QColor markerTone(const QStyleOptionViewItem& option)
{
    QColor colour = option.palette.color(QPalette::Text);
    colour.setAlphaF(kSidebarTertiaryOpacity);
    return colour;
}

}  // namespace

StationsSidebarDelegate::StationsSidebarDelegate(QObject* parent)
    : SidebarSymbolDelegate(
          [](std::string_view name, int size, const QColor& colour, qreal devicePixelRatio) {
              return symbolPixmap(name, size, colour, devicePixelRatio);
          },
          parent)
{
}

void StationsSidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const bool hidden = index.data(StationsSidebarModel::kHiddenRole).toBool();
    if (hidden) {
        // The selection spans the whole row; the text makes room for the marker.
        QStyleOptionViewItem background = option;
        QStyledItemDelegate::initStyleOption(&background, index);
        // Text and icon are cleared so this pass draws only the background; the base paint below
        // draws the content inside the narrowed rectangle.
        background.text.clear();
        background.icon = QIcon();
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    }
    SidebarSymbolDelegate::paint(painter, option, index);
    if (!hidden)
        return;
    // The marker sits kSidebarSpacing in from the right edge and is centred vertically: in a
    // 30-high row it starts (30 - 14) / 2 = 8 below the top.
    const QRect marker(option.rect.right() - kSidebarSpacing - kHiddenMarkerSize,
                       option.rect.top() + (option.rect.height() - kHiddenMarkerSize) / 2, kHiddenMarkerSize,
                       kHiddenMarkerSize);
    // The tertiary tone goes to the platform helper together with the option, so the final colour
    // can follow the row's state.
    const QColor colour = platform::sidebarSymbolColour(option, markerTone(option));
    painter->drawPixmap(marker.topLeft(),
                        symbolPixmap("eye.slash", kHiddenMarkerSize, colour, painter->device()->devicePixelRatioF()));
}

QSize StationsSidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = SidebarSymbolDelegate::sizeHint(option, index);
    if (index.data(StationsSidebarModel::kHeaderRole).toBool())
        size.setHeight(size.height() - platform::kSidebarRowPadding + kHeaderPadding);
    return size;
}

void StationsSidebarDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    SidebarSymbolDelegate::initStyleOption(option, index);
    if (index.data(StationsSidebarModel::kHiddenRole).toBool())
        option->rect.setRight(option->rect.right() - kHiddenMarkerSize - 2 * kSidebarSpacing);
    if (index.data(StationsSidebarModel::kHeaderRole).toBool()) {
        QColor secondary = option->palette.color(QPalette::Text);
        secondary.setAlphaF(kSidebarSecondaryOpacity);
        option->palette.setColor(QPalette::Text, secondary);
        // Bottom alignment puts the header text at the foot of its taller row, with the extra room
        // above it.
        option->displayAlignment = Qt::AlignLeft | Qt::AlignBottom;
    }
}

}  // namespace tovalune::stations
