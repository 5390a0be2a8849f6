#pragma once

// A window with the tool tip that resting the mouse on one of its points shows, as one
// picture. Without a window manager the screen may keep stale pixels, so the window and the
// tip are grabbed each and drawn onto one canvas.

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QToolTip>
#include <QWidget>

#include "support/wait_until.h"

namespace tovalune::test {

// The tool tip on screen; null when none shows.
inline QWidget* visibleToolTip()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Asks `target` for its tool tip at `position`, in its own coordinates, and returns `window`
// with the tip over it; a null picture when no tip shows.
inline QPixmap grabWithToolTip(QWidget& window, QWidget& target, const QPoint& position)
{
    QToolTip::hideText();
    QHelpEvent event(QEvent::ToolTip, position, target.mapToGlobal(position));
    QApplication::sendEvent(&target, &event);
    QWidget* tip = nullptr;
    if (!waitUntil(pumpQtEvents, [&] { return (tip = visibleToolTip()) != nullptr; }))
        return {};
    const QRect windowArea(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect tipArea(tip->mapToGlobal(QPoint(0, 0)), tip->size());
    const QRect canvasArea = windowArea.united(tipArea);
    QPixmap canvas(canvasArea.size());
    canvas.fill(window.palette().color(QPalette::Window));
    {
        QPainter painter(&canvas);
        painter.drawPixmap(windowArea.topLeft() - canvasArea.topLeft(), window.grab());
        painter.drawPixmap(tipArea.topLeft() - canvasArea.topLeft(), tip->grab());
    }
    QToolTip::hideText();
    return canvas;
}

} // namespace tovalune::test
