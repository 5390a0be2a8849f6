#pragma once

// The program's icon: the one installed in the desktop's icon theme, else the copy built
// into the program. Needs a QGuiApplication.

#include <QIcon>

namespace tovalune {

// The icon's name in the icon theme and of the desktop file.
inline constexpr char kProgramIconName[] = "io.quorvane.Sorrelkin";

QIcon programIcon();

} // namespace tovalune
