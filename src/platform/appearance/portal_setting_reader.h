#pragma once

// One setting of the desktop portal's settings interface: read once without blocking
// (ReadOne, or Read on portals before version 2) and followed through SettingChanged. Each
// value the portal gives goes to `onValue` as it came (a variant, possibly wrapped); a
// setting the portal lacks, or no portal at all, gives nothing. Main thread only.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QDBusPendingCallWatcher;

namespace tovalune::platform {

class PortalSettingReader final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";

    PortalSettingReader(QDBusConnection connection, QString portalService, QString settingNamespace, QString key,
                        std::function<void(const QVariant&)> onValue, QObject* parent = nullptr);

    // False when changes cannot be followed (no bus, or the signal could not be connected).
    bool followsChanges() const { return followsChanges_; }
    bool hasBus() const { return connection_.isConnected(); }

private Q_SLOTS:
    void settingChanged(const QDBusMessage& signal);

private:
    void read(const QString& method);
    void readFinished(QDBusPendingCallWatcher& call, const QString& method);

    QDBusConnection connection_;
    QString portalService_;
    QString namespace_;
    QString key_;
    std::function<void(const QVariant&)> onValue_;
    bool followsChanges_ = false;
};

// The value inside any number of D-Bus variant wrappers.
QVariant unwrappedPortalValue(QVariant value);

} // namespace tovalune::platform
