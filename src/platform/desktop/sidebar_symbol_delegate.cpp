/*
 * Paints sidebar rows. For a row that names a symbol, initStyleOption fetches a pixmap from the
 * injected source in grey or in the selection's text colour. It then pins that pixmap to both
 * normal and selected modes so the style cannot tint it. A row without a symbol keeps its own
 * icon, rebuilt untinted when selected. sizeHint adds fixed padding to every row.
 */
#include "platform/desktop/sidebar_symbol_delegate.h"

#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QStyle>
#include <QWidget>

#include <utility>

namespace tovalune::platform {
namespace {

bool isSelected(const QStyleOptionViewItem& option) { return option.state.testFlag(QStyle::State_Selected); }

// The style tints an icon's selected mode with the selection; a sidebar symbol already has
// the colour it should show.
QIcon pinned(const QPixmap& pixmap)
{
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

// Copies the normal pixmap of each available size into both modes, so a row's own icon keeps its
// colours when selected.
QIcon untinted(const QIcon& icon)
{
    QIcon kept;
    for (const QSize& size : icon.availableSizes()) {
        const QPixmap pixmap = icon.pixmap(size);
        kept.addPixmap(pixmap, QIcon::Normal);
        kept.addPixmap(pixmap, QIcon::Selected);
    }
    return kept;
}

qreal devicePixelRatio(const QStyleOptionViewItem& option)
{
    // Falls back to the application's ratio when the option carries no widget.
    return option.widget != nullptr ? option.widget->devicePixelRatioF() : qApp->devicePixelRatio();
}

} // namespace

QColor sidebarSymbolTone() { return QColor(0x80, 0x80, 0x80); }

QColor sidebarSymbolColour(const QStyleOptionViewItem& option, const QColor& tone)
{
    return isSelected(option) ? option.palette.color(QPalette::HighlightedText) : tone;
}

SidebarSymbolDelegate::SidebarSymbolDelegate(SidebarSymbolSource symbols, QObject* parent)
    : QStyledItemDelegate(parent), symbols_(std::move(symbols))
{
}

QSize SidebarSymbolDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Example: a base hint height of 24 becomes 32.
    size.setHeight(size.height() + kSidebarRowPadding);
    return size;
}

void SidebarSymbolDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QString symbol = index.data(kSidebarSymbolRole).toString();
    if (!symbol.isEmpty()) {
        // The source receives the name as UTF-8 bytes; the string_view points into this
        // QByteArray, which must outlive the call.
        const QByteArray name = symbol.toUtf8();
        const QPixmap pixmap = symbols_(std::string_view(name.constData(), static_cast<std::size_t>(name.size())),
                                        kSidebarSymbolSize, sidebarSymbolColour(*option), devicePixelRatio(*option));
        option->icon = pinned(pixmap);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(kSidebarSymbolSize, kSidebarSymbolSize);
    } else if (isSelected(*option) && !option->icon.isNull()) {
        option->icon = untinted(option->icon);
    }
}

} // namespace tovalune::platform
