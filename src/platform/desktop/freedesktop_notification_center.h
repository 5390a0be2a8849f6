#pragma once

// NotificationCenter over the session bus's org.freedesktop.Notifications server. Every
// call is asynchronous with a time-out, so a missing or hung server never holds anything
// up. A request replaces the notification last shown for the same request identifier;
// buttons are sent only when the server lists "actions", and bodies are escaped only when
// it lists "body-markup". The id of each shown notification is kept with its user info in
// the run's PostedNotifications, which answers the server's action signals; the id of a
// notification the server closed is forgotten, so nothing is kept per closed one. No permission
// exists on this desktop: the center answers "granted" at once. Main thread only.

#include "platform/desktop/notification_center.h"
#include "platform/desktop/posted_notifications.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

class QDBusServiceWatcher;

namespace tovalune::platform {

class FreedesktopNotificationCenter final : public QObject, public NotificationCenter {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kAppName = "Tovalune";
    static constexpr const char* kDesktopEntry = "io.quorvane.Sorrelkin";
    // Long enough for a busy server; short enough that a stuck one does not hold up the
    // notifications queued behind it.
    static constexpr std::chrono::milliseconds kCallTimeout{5000};

    // `posted` must outlive the center. `serviceName` is for tests that run a server of their own.
    FreedesktopNotificationCenter(QDBusConnection connection, PostedNotifications& posted,
                                  const QString& serviceName = QString::fromLatin1(kService),
                                  QObject* parent = nullptr);
    ~FreedesktopNotificationCenter() override;

    void setNotificationCategories(std::vector<NotificationCategory> categories) override;
    const std::vector<NotificationCategory>& notificationCategories() const override { return categories_; }
    void requestAuthorization(AuthorizationCompletion completion) override;
    void add(NotificationRequest request, AddCompletion completion) override;

    // `&`, `<` and `>` as entities, for a server that reads bodies as markup.
    static std::string escapedBody(const std::string& body);

private Q_SLOTS:
    void notificationClosed(uint id, uint reason);

private:
    void notify(NotificationRequest request, const QStringList& capabilities, AddCompletion completion);
    QStringList actionList(const std::optional<std::string>& categoryIdentifier) const;

    QDBusConnection connection_;
    PostedNotifications& posted_;
    QString serviceName_;
    std::vector<NotificationCategory> categories_;
    // The id the server gave the last notification of each request identifier.
    std::map<std::string, std::uint32_t> shownIds_;
    QDBusServiceWatcher* watcher_ = nullptr; // child of this object
};

} // namespace tovalune::platform
