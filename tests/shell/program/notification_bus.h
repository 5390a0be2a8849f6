#pragma once

// The program's notification path on the session bus: a fake freedesktop server under a
// name of its own, the real center and action listener, and the application delegate that
// receives the responses. Tests skip when there is no session bus.

#include <QDBusConnection>

#include <unistd.h>

#include <memory>

#include "concurrency/manual_main_thread.h"
#include "platform/desktop/freedesktop_notification_actions.h"
#include "platform/desktop/freedesktop_notification_center.h"
#include "recognition/notifications/track_notifier.h"
#include "shell/program/app_delegate.h"
#include "support/fake_notification_server.h"
#include "support/qt_widgets_application.h"

namespace tovalune::test {

inline constexpr const char* kNotificationServerConnection = "server";

struct NotificationBus {
    explicit NotificationBus(const QString& serviceName)
        : server(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kNotificationServerConnection),
                 serviceName),
          actions(
              QDBusConnection::sessionBus(), posted,
              [this](platform::NotificationResponse response) {
                  delegate.handleNotificationResponse(std::move(response));
              },
              serviceName),
          center(QDBusConnection::sessionBus(), posted, serviceName)
    {
        recognition::TrackNotifier::registerCategories(center);
    }

    // A service name no other test process uses.
    static QString uniqueServiceName(const char* purpose)
    {
        return QStringLiteral("io.quorvane.Sorrelkin.test.%1.p%2").arg(QLatin1String(purpose)).arg(::getpid());
    }

    FakeNotificationServer server;
    ManualMainThread mainThread;
    AppDelegate delegate{mainThread};
    platform::PostedNotifications posted;
    platform::FreedesktopNotificationActions actions;
    platform::FreedesktopNotificationCenter center;
};

}  // namespace tovalune::test
