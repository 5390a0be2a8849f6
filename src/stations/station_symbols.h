#pragma once

// The symbols of the station windows, by name ("play.fill", "exclamationmark.triangle.fill"),
// drawn from SVGs built into the program: a desktop without an icon theme shows them too.
// Black parts take the given colour; white parts stay white.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

#include <string_view>

namespace tovalune::stations {

// A pixmap of `size` × `size` device-independent pixels; null for an unknown name.
QPixmap symbolPixmap(std::string_view name, int size, const QColor& colour, qreal devicePixelRatio = 1.0);

// The same as an icon for buttons and menus, at the usual small sizes.
QIcon symbolIcon(std::string_view name, const QColor& colour);

// The orange of warnings and the green of a passed check, readable on light and dark.
QColor warningColour();
QColor successColour();

// The background of bars above content (the preview banner, the stale-results note):
// a shade off the window colour, lighter on dark windows.
QColor barColour(const QPalette& palette);

// The smaller font of captions and the third line of rows.
QFont captionFont(const QFont& base);

}  // namespace tovalune::stations
