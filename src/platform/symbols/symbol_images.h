#pragma once

// The program's one table of symbols ("play.fill", "record.circle.fill"): monochrome SVGs
// built into the program, so a desktop without an icon theme shows them too. Black parts
// take the given colour; white parts stay white or are cut out. Needs a QGuiApplication.

#include <QColor>
#include <QPixmap>

#include <string>
#include <string_view>
#include <vector>

namespace tovalune::platform {

// What becomes of a symbol's white parts.
enum class SymbolInterior {
    white,
    // Cut out, as a tray or menu bar shows a symbol on its own background.
    clear,
};

// Every symbol in the table, by name.
const std::vector<std::string>& symbolNames();

bool hasSymbol(std::string_view name);

// `size` × `size` device-independent pixels in `colour`; null for an unknown name.
QPixmap symbolPixmap(std::string_view name, int size, const QColor& colour, qreal devicePixelRatio = 1.0,
                     SymbolInterior interior = SymbolInterior::white);

// The same for a monochrome SVG elsewhere (a Qt resource path); null when it cannot be read.
QPixmap tintedSvgPixmap(const QString& path, int size, const QColor& colour, qreal devicePixelRatio = 1.0,
                        SymbolInterior interior = SymbolInterior::white);

} // namespace tovalune::platform
