#pragma once

// Small pieces the station windows share: a divider line, the dimmed text colour and the
// keys that open or act on a row.

#include <QColor>

class QFrame;
class QKeyEvent;
class QWidget;

namespace tovalune::stations {

// A sunken horizontal line; the layout it is added to owns it.
QFrame* divider();

// The window's text colour at 60 %, for secondary lines.
QColor secondaryColour(const QWidget& widget);

// Return or Enter: activates the selected row.
bool isReturn(const QKeyEvent& key);

// The Menu key or Shift+F10: opens the selected row's menu.
bool isMenuKey(const QKeyEvent& key);

}  // namespace tovalune::stations
