#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <unistd.h>

#include <optional>
#include <vector>

#include "platform/desktop/freedesktop_notification_actions.h"
#include "support/private_dbus_daemon.h"
#include "support/qt_gui_application.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tovalune::platform {
namespace {

using test::pumpQtEvents;
using test::waitUntil;

// A second connection to the session bus, standing in for a notification server or an intruder.
class BusPeer {
public:
    explicit BusPeer(const QString& name)
        : name_(name), connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name))
    {
    }
    ~BusPeer() { QDBusConnection::disconnectFromBus(name_); }

    QDBusConnection& connection() { return connection_; }

    // Sends the signal, then waits for a round trip to the bus, so the bus has routed it.
    void emitSignal(const QString& member, const QList<QVariant>& arguments)
    {
        QDBusMessage message =
            QDBusMessage::createSignal(QString::fromLatin1(FreedesktopNotificationActions::kPath),
                                       QString::fromLatin1(FreedesktopNotificationActions::kInterface), member);
        message.setArguments(arguments);
        ASSERT_TRUE(connection_.send(message));
        connection_.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    }
    void actionInvoked(uint id, const QString& key) { emitSignal(QStringLiteral("ActionInvoked"), {id, key}); }
    void closed(uint id) { emitSignal(QStringLiteral("NotificationClosed"), {id, 2u}); }

private:
    QString name_;
    QDBusConnection connection_;
};

class FreedesktopNotificationActionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::QtGuiApplication::start(); }

    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        ASSERT_TRUE(server.connection().registerService(serviceName));
        actions.emplace(QDBusConnection::sessionBus(), posted,
                        [this](NotificationResponse response) { responses.push_back(std::move(response)); },
                        serviceName);
        ASSERT_TRUE(waitUntil(pumpQtEvents,
                              [this] { return actions->serviceOwner() == server.connection().baseService(); }));
    }

    // Settles delivery with one response that must arrive, then returns what arrived before it.
    std::vector<NotificationResponse> responsesBefore(uint markerID)
    {
        server.actionInvoked(markerID, QStringLiteral("marker"));
        EXPECT_TRUE(waitUntil(pumpQtEvents,
                              [&] { return !responses.empty() && responses.back().actionIdentifier == "marker"; }));
        std::vector<NotificationResponse> before(responses.begin(), responses.end() - (responses.empty() ? 0 : 1));
        responses.clear();
        return before;
    }

    // Tests in other processes may share the bus: each test has a service name of its own.
    const QString serviceName = QStringLiteral("io.quorvane.Sorrelkin.test.Notifications.p%1").arg(::getpid());
    BusPeer server{QStringLiteral("fake-notification-server")};
    BusPeer intruder{QStringLiteral("intruder")};
    PostedNotifications posted;
    std::vector<NotificationResponse> responses;
    std::optional<FreedesktopNotificationActions> actions;
};

TEST_F(FreedesktopNotificationActionsTest, HandsOnActionsOfTheServerForOurNotifications)
{
    posted.remember(11, {.trackIdentifier = "entry-11"});
    posted.remember(99, {});

    server.actionInvoked(11, QStringLiteral("default"));
    intruder.actionInvoked(11, QStringLiteral("io.quorvane.Sorrelkin.notification.favorite"));
    server.actionInvoked(12, QStringLiteral("default"));

    const auto arrived = responsesBefore(99);
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0], (NotificationResponse{"default", {.trackIdentifier = "entry-11"}}));
}

TEST_F(FreedesktopNotificationActionsTest, ClosedNotificationsAndAGoneServerAreForgotten)
{
    posted.remember(1, {});
    posted.remember(2, {});
    posted.remember(99, {});

    intruder.closed(1);
    server.closed(2);
    server.actionInvoked(1, QStringLiteral("default"));
    server.actionInvoked(2, QStringLiteral("default"));
    const auto arrived = responsesBefore(99);
    ASSERT_EQ(arrived.size(), 1u) << "only the intruder's close was ignored";
    EXPECT_EQ(posted.count(), 2u);

    ASSERT_TRUE(server.connection().unregisterService(serviceName));
    ASSERT_TRUE(waitUntil(pumpQtEvents, [this] { return actions->serviceOwner().isEmpty(); }));
    EXPECT_EQ(posted.count(), 0u);
}

// A bus of its own whose only service file may name the notification service, as the
// packages of on-demand notification daemons install one.
class NotificationServiceBus {
public:
    explicit NotificationServiceBus(bool installsServiceFile)
    {
        if (installsServiceFile) {
            // Never started here: the look-up only reads the file.
            directory.writeFile("services/notifications.service",
                                "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n");
        }
        directory.writeFile("services/.keep", "");
        directory.writeFile(
            "bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:tmpdir=" + directory.path().string() + "</listen>"
            "<auth>EXTERNAL</auth><servicedir>" + directory.file("services").string() + "</servicedir>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        daemon.emplace(directory.file("bus.conf"));
    }
    ~NotificationServiceBus()
    {
        for (const QString& name : connections)
            QDBusConnection::disconnectFromBus(name);
    }

    bool isRunning() const { return daemon->isRunning(); }
    QDBusConnection connect(const QString& name)
    {
        connections.push_back(name);
        return daemon->connect(name);
    }

private:
    test::TempDir directory{"tovalune-notification-bus"};
    std::optional<test::PrivateDBusDaemon> daemon;
    std::vector<QString> connections;
};

TEST(FreedesktopNotificationServiceTest, AServerTheBusStartsOnDemandCountsAsAvailable)
{
    test::QtGuiApplication::start();
    struct Case {
        const char* name;
        bool installsServiceFile;
        bool serverRuns;
        bool available;
    };
    const Case cases[] = {
        {"activatable, not running", true, false, true},
        {"running, not activatable", false, true, true},
        {"neither", false, false, false},
    };
    for (const Case& busCase : cases) {
        SCOPED_TRACE(busCase.name);
        NotificationServiceBus bus(busCase.installsServiceFile);
        ASSERT_TRUE(bus.isRunning());
        QDBusConnection serverConnection = bus.connect(QStringLiteral("notification-server"));
        if (busCase.serverRuns) {
            ASSERT_TRUE(serverConnection.registerService(QString::fromLatin1(FreedesktopNotificationActions::kService)));
        }
        PostedNotifications posted;
        const FreedesktopNotificationActions actions(bus.connect(QStringLiteral("program")), posted, {});
        ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return actions.hasLookedUpService(); }));
        EXPECT_EQ(actions.isServiceAvailable(), busCase.available);
        EXPECT_EQ(actions.serviceOwner().isEmpty(), !busCase.serverRuns) << "nothing was started by the look-up";
    }
}

} // namespace
} // namespace tovalune::platform
