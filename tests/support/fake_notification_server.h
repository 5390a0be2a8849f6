#pragma once

// An org.freedesktop.Notifications server on a bus connection of its own: it records every
// Notify call, numbers notifications as servers do (a replaced one keeps its number), can
// refuse Notify or leave capabilities out, and sends the server's signals. Of an image-data
// hint it keeps only the size: the hint as received holds on to its whole D-Bus message, and
// libdbus stops reading a connection once the messages it still holds pass its size limit.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace tovalune::test {

class FakeNotificationServer final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        QString appName;
        uint replacesID = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints; // without image-data
        // The size of the image-data hint (empty when malformed); none without one.
        std::optional<QSize> imageSize;
        int expireTimeout = 0;
        uint returnedID = 0;
    };

    // Registers the server's object and `serviceName` on `connection`.
    FakeNotificationServer(QDBusConnection connection, QString serviceName);
    ~FakeNotificationServer() override;

    bool isRegistered() const { return registered_; }
    QDBusConnection& connection() { return connection_; }

    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")};
    // Set: Notify fails with this message.
    std::optional<QString> notifyError;

    const std::vector<Call>& calls() const { return calls_; }

    // The server's ActivationToken, then ActionInvoked signals for notification `id`.
    void invokeAction(uint id, const QString& actionKey, const QString& activationToken = {});
    // The server's NotificationClosed signal (reason 2: dismissed by the user).
    void close(uint id, uint reason = 2);

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesID, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);

private:
    QDBusConnection connection_;
    QString serviceName_;
    bool registered_ = false;
    uint nextID_ = 1;
    std::vector<Call> calls_;
};

} // namespace tovalune::test
