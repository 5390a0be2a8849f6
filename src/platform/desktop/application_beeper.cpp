/*
 * Beeper that sounds the QApplication bell.
 */
#include "platform/desktop/application_beeper.h"

#include <QApplication>

namespace tovalune::platform {

void ApplicationBeeper::beep()
{
    QApplication::beep();
}

} // namespace tovalune::platform
