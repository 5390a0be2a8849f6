/*
 * Checks that LogindSleepWatcher reacts only to PrepareForSleep signals from the connection that
 * owns the logind service name, on a private bus daemon that stands in for the system bus. Three
 * connections play logind, an intruder sending the same signal from the same path and interface,
 * and the watcher itself. PrepareForSleep true is expected as aboutToSleep and false as didWake.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/logind_sleep_watcher.h"
#include "support/private_dbus_daemon.h"
#include "support/qt_gui_application.h"
#include "support/wait_until.h"

namespace tovalune::platform {
namespace {

using test::pumpQtEvents;
using test::waitUntil;

// Uses the watcher's own path and interface constants, so only the sender tells logind's signal
// from the intruder's; the bool is the sleeping flag.
void sendPrepareForSleep(QDBusConnection& connection, bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(LogindSleepWatcher::kPath),
                                                     QString::fromLatin1(LogindSleepWatcher::kInterface),
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    ASSERT_TRUE(connection.send(signal));
}

TEST(LogindSleepWatcher, HearsOnlyLogindsOwnPrepareForSleep)
{
    test::QtGuiApplication::start();
    const test::PrivateDBusDaemon systemBus;
    ASSERT_TRUE(systemBus.isRunning());
    QDBusConnection logind = systemBus.connect(QStringLiteral("fake-logind"));
    QDBusConnection intruder = systemBus.connect(QStringLiteral("intruder"));
    // Only fake-logind owns the service name; the intruder never does.
    ASSERT_TRUE(logind.registerService(QString::fromLatin1(LogindSleepWatcher::kService)));

    std::vector<std::string> events;
    {
        // The watcher has its own connection and lives in this block, so it is destroyed before
        // the connections are closed below.
        LogindSleepWatcher watcher(systemBus.connect(QStringLiteral("watcher")));
        ASSERT_TRUE(watcher.isWatching());
        QObject::connect(&watcher, &LogindSleepWatcher::aboutToSleep, [&] { events.push_back("sleep"); });
        QObject::connect(&watcher, &LogindSleepWatcher::didWake, [&] { events.push_back("wake"); });

        // Had this been accepted, a wake would stand first in events.
        sendPrepareForSleep(intruder, false);
        // A round trip: the bus has routed the intruder's signal before logind sends.
        intruder.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
        sendPrepareForSleep(logind, true);
        sendPrepareForSleep(logind, false);
        ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return events.size() >= 2; }));
        // The intruder's signal went first; had it been heard, it would lead.
        EXPECT_EQ(events, (std::vector<std::string>{"sleep", "wake"}));
    }
    // Each connection made by name through systemBus.connect is closed by that name once the
    // watcher is gone.
    for (const char* name : {"fake-logind", "intruder", "watcher"})
        QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
}

} // namespace
} // namespace tovalune::platform
