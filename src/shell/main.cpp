// Tovalune: an internet-radio player in the system tray.

#include <QApplication>

#include "shell/sorrelkin_app.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovalune"));
    QApplication::setDesktopFileName(QStringLiteral("io.quorvane.Sorrelkin"));
    // The program lives in the tray: closing its last window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    tovalune::SorrelkinApp app(application);
    return app.run();
}
