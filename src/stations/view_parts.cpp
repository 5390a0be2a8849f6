/*
 * Shared widget helpers: a sunken line, the palette's text colour dimmed through alpha, and two
 * key tests.
 */
#include "stations/view_parts.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPalette>
#include <QWidget>

namespace tovalune::stations {

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QColor secondaryColour(const QWidget& widget)
{
    QColor colour = widget.palette().color(QPalette::WindowText);
    // The colour is taken from the widget's palette, so only its opacity is fixed.
    colour.setAlphaF(0.6);
    return colour;
}

bool isReturn(const QKeyEvent& key) { return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter; }

bool isMenuKey(const QKeyEvent& key)
{
    // Modifiers must equal Shift alone, so Ctrl+Shift+F10 does not match.
    return key.key() == Qt::Key_Menu || (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}

}  // namespace tovalune::stations
