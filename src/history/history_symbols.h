#pragma once

// The few symbols the history views draw, as tinted vector shapes: the desktop icon theme
// has no outlined heart, and a tint per state (pink, secondary, faint) is needed anyway.

#include <QColor>
#include <QIcon>

#include <string_view>

class QPainter;
class QRectF;

namespace tovalune {

// The label colour's strength in secondary text (artists, stations, hints).
inline constexpr double kSecondaryOpacity = 0.6;

// "heart", "heart.fill", "arrow.up.forward.app", "music.note", "waveform",
// "magnifyingglass", "play.fill", "trash", "clock.arrow.circlepath"; nothing for another name.
void paintSymbol(QPainter& painter, const QRectF& box, std::string_view symbol, const QColor& colour);

// The symbol as an icon for menus and buttons.
QIcon symbolIcon(std::string_view symbol, const QColor& colour, int size = 16);

}  // namespace tovalune
