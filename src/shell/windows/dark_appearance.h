#pragma once

// The dark appearance forced for a whole run: Qt 6.4 cannot switch the desktop style's
// colour scheme, so the application takes the Fusion style with a dark palette.

class QApplication;

namespace tovalune {

void applyDarkAppearance(QApplication& application);

} // namespace tovalune
