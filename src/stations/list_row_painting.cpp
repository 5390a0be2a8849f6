/*
 * Paints a row's style panel and picks its text colours from the option's palette and selection
 * state.
 */
#include "stations/list_row_painting.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>

namespace tovalune::stations {

void paintRowBackground(QPainter& painter, const QStyleOptionViewItem& option)
{
    // With no text, icon or check indicator in the copy, the style draws only the panel: the
    // selection highlight and the alternating colour.
    QStyleOptionViewItem background = option;
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, &painter, option.widget);
}

QColor rowTextColour(const QStyleOptionViewItem& option, bool secondary)
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QColor colour = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // Secondary text is 85% opaque on a selected row and 60% otherwise.
    if (secondary)
        colour.setAlphaF(selected ? 0.85 : 0.6);
    return colour;
}

}  // namespace tovalune::stations
