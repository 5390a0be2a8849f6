#pragma once

// Tool tips made from outside text (station names, titles, links). Qt guesses the format
// of a tool tip: escaped text without tags shows its entities, text with tags renders them.
// Converting always gives rich text that reads exactly as written.

#include <QString>

namespace tovalune::platform {

// Empty text gives an empty tool tip.
QString plainTextToolTip(const QString& text);

} // namespace tovalune::platform
