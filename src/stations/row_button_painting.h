#pragma once

// Push buttons drawn inside list rows by the style, so rows need no widget each: the
// preview toggle ("Preview" / "Stop", always as wide as "Preview"), "Add" / "Added" (as
// wide as "Added") and the like.

#include <QRect>
#include <QSize>
#include <QString>

#include <string_view>

class QPainter;
class QStyleOptionViewItem;

namespace tovalune::stations {

struct RowButton {
    QString text;
    // A symbol before the text; empty for none.
    std::string_view symbol;
    // The text whose width the button reserves; `text` when empty.
    QString widestText;
    bool enabled = true;
    // Filled with the accent colour, for the row's main action.
    bool prominent = false;
    bool pressed = false;
};

QSize rowButtonSize(const RowButton& button, const QStyleOptionViewItem& option);
void paintRowButton(QPainter& painter, const QRect& rect, const RowButton& button, const QStyleOptionViewItem& option);

// The preview toggle: "Stop" while previewing, else "Preview".
RowButton previewButton(bool isPreviewing);

}  // namespace tovalune::stations
