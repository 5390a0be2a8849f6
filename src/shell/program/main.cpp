// Tovalune: an internet-radio player in the system tray.

#include <QApplication>

#include <malloc.h>

#include "platform/files/private_folders.h"
#include "platform/recognition/audd_configuration.h"
#include "shell/program/sorrelkin_app.h"

int main(int argc, char* argv[])
{
#ifdef __GLIBC__
    // Decoded covers are megabytes each. With glibc's sliding threshold they soon come from the
    // heap, where the holes they leave keep the resident size creeping up for hours; mapped
    // blocks go back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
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
