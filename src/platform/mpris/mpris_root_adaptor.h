#pragma once

// org.mpris.MediaPlayer2: who we are. We have no window to raise and the desktop may not
// quit us, so Raise and Quit do nothing and say so through CanRaise and CanQuit.

#include <QDBusAbstractAdaptor>
#include <QString>
#include <QStringList>

namespace tovalune::platform {

class MprisRootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    MprisRootAdaptor(QObject* object, QString identity, QString desktopEntry);

    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return identity_; }
    QString desktopEntry() const { return desktopEntry_; }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise() {}
    void Quit() {}

private:
    QString identity_;
    QString desktopEntry_;
};

} // namespace tovalune::platform
