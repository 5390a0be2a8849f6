#pragma once

// The look the shell's own views share: the text styles they name (title, headline,
// caption…), the secondary text colour, and the few symbols they draw, painted as shapes so
// they look the same with every icon theme and font. Needs a QGuiApplication.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <string_view>

class QLabel;
class QPalette;
class QWidget;

namespace tovalune {

enum class TextStyle { largeTitle, title, title2, title3, headline, subheadline, body, callout, caption };

// The application font scaled and weighted for `style`.
QFont fontFor(TextStyle style);
// Text that matters less: between the text and the window colour.
QColor secondaryTextColor(const QPalette& palette);
// Makes `label` use the secondary colour.
void useSecondaryColor(QLabel& label);

// "dot.radiowaves.left.and.right", "music.note.list", "heart", "checkmark", "doc.on.doc",
// "arrow.up.forward.square", "icloud.and.arrow.down"; an empty picture for other names.
QPixmap symbolPixmap(std::string_view name, int size, const QColor& color, qreal devicePixelRatio = 1.0);
QIcon symbolIcon(std::string_view name, int size, const QColor& color);

// A label that shows outside text as text, never as markup.
QLabel* plainTextLabel(const QString& text, QWidget* parent);

} // namespace tovalune
