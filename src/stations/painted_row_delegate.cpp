/*
 * Runs the painting and mouse handling that every painted row shares, and asks the subclass's
 * virtual functions for the row-specific answers. A press stores the part and row it hit. The
 * release clicks only when it finds the same part in the same row. Both press and release repaint
 * the row, so pressedPart can draw the held part.
 */
#include "stations/painted_row_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "platform/desktop/plain_text_tool_tip.h"
#include "stations/list_row_painting.h"

namespace tovalune::stations {

PaintedRowDelegate::PaintedRowDelegate(QAbstractItemView& view, DoubleClicks doubleClicks)
    : QStyledItemDelegate(&view), view_(view), doubleClicks_(doubleClicks)
{
}

PaintedRowDelegate::~PaintedRowDelegate() = default;

PaintedRowDelegate::PartNumber PaintedRowDelegate::pressedPart(const QModelIndex& index) const
{
    return pressedIndex_ == index ? pressedPart_ : kNoPart;
}

void PaintedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // An index without a row gets no background either.
    if (!hasRow(index))
        return;
    paintRowBackground(*painter, option);
    paintRow(*painter, option, index);
}

bool PaintedRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    // With DoubleClicks::press, the second press of a double click is handled like any press;
    // otherwise it is passed on.
    const bool isPress = event->type() == QEvent::MouseButtonPress ||
                         (event->type() == QEvent::MouseButtonDblClick && doubleClicks_ == DoubleClicks::press);
    if ((!isPress && event->type() != QEvent::MouseButtonRelease) || !hasRow(index))
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const PartNumber part = partAt(option, index, mouse->position().toPoint());
    if (isPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Only a left press is recorded; the repaint lets the row draw the held part sunk.
        pressedPart_ = part;
        pressedIndex_ = index;
        view_.viewport()->update(option.rect);
        // Returning true on a button keeps the view from selecting the row or starting a drag.
        return isButton(part);
    }
    const bool samePart = part == pressedPart_ && pressedIndex_ == index;
    // Any release ends the hold, whatever its button or position.
    pressedPart_ = kNoPart;
    pressedIndex_ = QPersistentModelIndex();
    view_.viewport()->update(option.rect);
    if (mouse->button() != Qt::LeftButton || !samePart)
        return false;
    // click runs for any matching part, kNoPart included, so the row kind decides what such a
    // click does.
    click(part, option, index);
    return isButton(part);
}

bool PaintedRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !hasRow(index))
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const std::string tip = toolTipOf(partAt(option, index, event->pos()), index);
    // An empty tip hides any tip already shown and still consumes the event, so the base class
    // shows no model tip.
    if (tip.empty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), platform::plainTextToolTip(QString::fromStdString(tip)), view);
    return true;
}

}  // namespace tovalune::stations
