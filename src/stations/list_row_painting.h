#pragma once

// Pieces shared by the delegates that paint station rows: the row's background (selection,
// alternating colour) and its text colours.

#include <QColor>

class QPainter;
class QStyleOptionViewItem;

namespace tovalune::stations {

// The view's background for the row, without text or check indicator.
void paintRowBackground(QPainter& painter, const QStyleOptionViewItem& option);

// The text colour of a row, following its selection; secondary text is dimmed.
QColor rowTextColour(const QStyleOptionViewItem& option, bool secondary);

}  // namespace tovalune::stations
