// Tovalune: an internet-radio player in the system tray.

#include <QApplication>

#include "platform/files/private_folders.h"
#include "platform/recognition/audd_configuration.h"
#include "shell/program/sorrelkin_app.h"

int main(int argc, char* argv[])
{
    // Before anything starts a thread or a child process.
    tovalune::platform::takeAudDTokenFromEnvironment();
    // Before GStreamer or Qt can be first to make the cache folder.
    tovalune::platform::prepareUserCacheFolder();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovalune"));
    QApplication::setDesktopFileName(QStringLiteral("io.quorvane.Sorrelkin"));
    // The program lives in the tray: closing its last window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    tovalune::SorrelkinApp app(application);
    return app.run();
}
