/*
 * Turns what the user does with our notifications on the session bus into responses for the
 * handler. The constructor subscribes to three signals, starts a watcher on the service name, and
 * sends two look-ups without blocking: the name's owner and the names the bus can start. Every
 * signal is judged against serviceOwner_, which only setServiceOwner changes. A new owner makes
 * PostedNotifications forget its ids and drops any kept activation tokens. A token that arrives
 * for an id is kept until the action for that id comes, then travels with the response.
 */
#include "platform/desktop/freedesktop_notification_actions.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QStringList>

#include <utility>

namespace tovalune::platform {

FreedesktopNotificationActions::FreedesktopNotificationActions(QDBusConnection connection,
                                                               PostedNotifications& posted,
                                                               ResponseHandler onResponse,
                                                               const QString& serviceName, QObject* parent)
    : QObject(parent), connection_(std::move(connection)), posted_(posted), onResponse_(std::move(onResponse))
{
    const QString path = QString::fromLatin1(kPath);
    const QString interface = QString::fromLatin1(kInterface);
    // Subscribed without a sender filter: the owner check below is ours, not the bus's.
    connection_.connect(QString(), path, interface, QStringLiteral("ActionInvoked"), this,
                        SLOT(actionInvoked(uint, QString, QDBusMessage)));
    connection_.connect(QString(), path, interface, QStringLiteral("ActivationToken"), this,
                        SLOT(activationToken(uint, QString, QDBusMessage)));
    connection_.connect(QString(), path, interface, QStringLiteral("NotificationClosed"), this,
                        SLOT(notificationClosed(uint, uint, QDBusMessage)));

    // The watcher exists before GetNameOwner is sent, so a change of owner while the look-up is in
    // flight is reported and wins over the late reply (see ownerLookupFinished).
    watcher_ = new QDBusServiceWatcher(serviceName, connection_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                ownerKnownFromWatcher_ = true;
                setServiceOwner(newOwner);
            });

    QDBusMessage lookUp = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    lookUp << serviceName;
    auto* call = new QDBusPendingCallWatcher(connection_.asyncCall(lookUp), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        // deleteLater rather than delete, since this runs inside the watcher's own finished
        // signal.
        ownerLookupFinished(*finished);
        finished->deleteLater();
    });
    // Runs alongside the owner look-up; hasLookedUpService turns true only when both have
    // answered.
    lookUpActivatableNames(serviceName);
}

FreedesktopNotificationActions::~FreedesktopNotificationActions()
{
    const QString path = QString::fromLatin1(kPath);
    const QString interface = QString::fromLatin1(kInterface);
    connection_.disconnect(QString(), path, interface, QStringLiteral("ActionInvoked"), this,
                           SLOT(actionInvoked(uint, QString, QDBusMessage)));
    connection_.disconnect(QString(), path, interface, QStringLiteral("ActivationToken"), this,
                           SLOT(activationToken(uint, QString, QDBusMessage)));
    connection_.disconnect(QString(), path, interface, QStringLiteral("NotificationClosed"), this,
                           SLOT(notificationClosed(uint, uint, QDBusMessage)));
}

void FreedesktopNotificationActions::actionInvoked(uint id, const QString& actionKey, const QDBusMessage& message)
{
    // Both the sender and the currently known owner are passed on for acceptAction to judge,
    // together with the id and key; an empty optional means the action is dropped.
    std::optional<NotificationResponse> response = posted_.acceptAction(
        message.service().toStdString(), serviceOwner_.toStdString(), id, actionKey.toStdString());
    if (!response)
        return;
    // The token is erased once used, so it is never attached to a later action on the same id.
    if (const auto token = activationTokens_.find(id); token != activationTokens_.end()) {
        response->activationToken = token->second.toStdString();
        activationTokens_.erase(token);
    }
    // The handler may be empty; the action is then accepted and discarded.
    if (onResponse_)
        onResponse_(std::move(*response));
}

void FreedesktopNotificationActions::activationToken(uint id, const QString& token, const QDBusMessage& message)
{
    // A token is kept only from the current owner and for an id that posted_ still holds user info
    // for; while no owner is known, every token is dropped.
    if (serviceOwner_.isEmpty() || message.service() != serviceOwner_ || !posted_.userInfo(id))
        return;
    activationTokens_[id] = token;
}

void FreedesktopNotificationActions::notificationClosed(uint id, uint, const QDBusMessage& message)
{
    // An empty owner matches no sender, so closes that come before the owner is known are ignored.
    if (!serviceOwner_.isEmpty() && message.service() == serviceOwner_) {
        // Forgetting both the id and its token keeps neither map growing with each closed
        // notification.
        posted_.forget(id);
        activationTokens_.erase(id);
    }
}

void FreedesktopNotificationActions::lookUpActivatableNames(const QString& serviceName)
{
    const QDBusMessage lookUp = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    auto* call = new QDBusPendingCallWatcher(connection_.asyncCall(lookUp), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, serviceName](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QStringList> reply = *finished;
        finished->deleteLater();
        // A failed call counts as not activatable; the flag below is set in either case, so a
        // failure still ends the wait.
        serviceActivatable_ = !reply.isError() && reply.value().contains(serviceName);
        activatableLookedUp_ = true;
    });
}

void FreedesktopNotificationActions::ownerLookupFinished(QDBusPendingCallWatcher& call)
{
    // Set even when the watcher answered first, because hasLookedUpService waits for this reply as
    // well.
    ownerLookedUp_ = true;
    if (ownerKnownFromWatcher_)
        return;
    const QDBusPendingReply<QString> reply = call;
    // An error means no server runs now; the watcher reports when one starts.
    setServiceOwner(reply.isError() ? QString() : reply.value());
}

void FreedesktopNotificationActions::setServiceOwner(const QString& owner)
{
    // The same owner reported twice, by the look-up and by the watcher, forgets nothing and emits
    // nothing.
    if (owner == serviceOwner_)
        return;
    // Ids are forgotten only when an old owner existed; going from none to a first owner keeps
    // them, while tokens are cleared in every change.
    if (!serviceOwner_.isEmpty())
        posted_.forgetAll();
    activationTokens_.clear();
    serviceOwner_ = owner;
    // Also emitted when the owner becomes empty, because the server went away.
    Q_EMIT serviceOwnerChanged();
}

} // namespace tovalune::platform
