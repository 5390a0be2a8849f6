#pragma once

// The look the shell's own views share: the text styles they name (title, headline,
// caption…) and the secondary text colour. Needs a QGuiApplication.

#include <QColor>
#include <QFont>
#include <QIcon>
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

// A symbol of the program's table as a button icon, sharp on high-density screens too.
QIcon symbolIcon(std::string_view name, int size, const QColor& color);

// A label that shows outside text as text, never as markup.
QLabel* plainTextLabel(const QString& text, QWidget* parent);

} // namespace tovalune
