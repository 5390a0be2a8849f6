/*
 * Uses the icon-theme entry named by kProgramIconName, falling back to the SVG built into the
 * program's resources.
 */
#include "shell/about/program_icon.h"

namespace tovalune {

QIcon programIcon()
{
    const QIcon builtIn(QStringLiteral(":/icons/io.quorvane.Sorrelkin.svg"));
    return QIcon::fromTheme(QString::fromLatin1(kProgramIconName), builtIn);
}

} // namespace tovalune
