#pragma once

// Listens on the session bus for what the user does with our desktop notifications
// (org.freedesktop.Notifications ActionInvoked and NotificationClosed) and hands each action
// on a notification of ours, sent by the server that owns the service's name, to the
// response handler. Signals from any other connection, and for ids we did not post, are
// ignored; when the server changes, the ids of the old one are forgotten. It also knows
// whether a server can be reached at all: one runs, or the bus starts one on the first
// notification (D-Bus activation, how most notification daemons run). Main thread only.

#include "platform/desktop/notification_response.h"
#include "platform/desktop/posted_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace tovalune::platform {

class FreedesktopNotificationActions final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    using ResponseHandler = std::function<void(NotificationResponse)>;

    // `posted` must outlive this object. The service's owner is looked up without blocking;
    // until the answer arrives no action is accepted. `serviceName` is for tests that run a
    // server of their own.
    FreedesktopNotificationActions(QDBusConnection connection, PostedNotifications& posted,
                                   ResponseHandler onResponse,
                                   const QString& serviceName = QString::fromLatin1(kService),
                                   QObject* parent = nullptr);
    ~FreedesktopNotificationActions() override;

    // The unique bus name of the server; empty when there is none or it is not known yet.
    const QString& serviceOwner() const { return serviceOwner_; }
    // A server runs, or the bus would start one for our first notification. False until the
    // look-ups have answered.
    bool isServiceAvailable() const { return !serviceOwner_.isEmpty() || serviceActivatable_; }
    // Both look-ups (the owner, the names the bus can start) have answered.
    bool hasLookedUpService() const { return ownerLookedUp_ && activatableLookedUp_; }

Q_SIGNALS:
    // The owner above changed (also when it first became known).
    void serviceOwnerChanged();

private Q_SLOTS:
    void actionInvoked(uint id, const QString& actionKey, const QDBusMessage& message);
    void activationToken(uint id, const QString& token, const QDBusMessage& message);
    void notificationClosed(uint id, uint reason, const QDBusMessage& message);

private:
    void ownerLookupFinished(QDBusPendingCallWatcher& call);
    void lookUpActivatableNames(const QString& serviceName);
    void setServiceOwner(const QString& owner);

    QDBusConnection connection_;
    PostedNotifications& posted_;
    ResponseHandler onResponse_;
    QDBusServiceWatcher* watcher_ = nullptr; // child of this object
    QString serviceOwner_;
    // A change reported by the watcher is newer than the answer to the first look-up.
    bool ownerKnownFromWatcher_ = false;
    bool ownerLookedUp_ = false;
    bool serviceActivatable_ = false;
    bool activatableLookedUp_ = false;
    // The server sends a notification's token just before the action it belongs to.
    std::map<uint, QString> activationTokens_;
};

} // namespace tovalune::platform
