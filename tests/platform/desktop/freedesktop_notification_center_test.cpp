/*
 * Drives FreedesktopNotificationCenter against a FakeNotificationServer that owns a per-process
 * name on the session bus, and checks each Notify call the center sends and how it treats the
 * answers. SetUp starts the server on its own named connection, then builds the center on the
 * default session connection with the shared PostedNotifications table and two categories of
 * buttons. The add helper pumps Qt events until the center's completion callback runs, so each
 * check on server->calls() sees a finished call. TearDown drops the server before disconnecting
 * its connection.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QImage>

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/freedesktop_notification_actions.h"
#include "platform/desktop/freedesktop_notification_center.h"
#include "support/fake_notification_server.h"
#include "support/qt_gui_application.h"
#include "support/wait_until.h"

namespace tovalune::platform {
namespace {

using test::FakeNotificationServer;
using test::pumpQtEvents;
using test::waitUntil;

// Name of the server's own bus connection, kept apart from the connection the center uses, so the
// server can be dropped and started again while the center stays connected; TearDown disconnects
// it by this name.
const QString kServerConnection = QStringLiteral("fake-notification-server");

class FreedesktopNotificationCenterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::QtGuiApplication::start(); }

    void SetUp() override
    {
        // Without a session bus there is nowhere to register the fake server, so the test is
        // skipped rather than failed.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        // Started first, so serviceName already has an owner when the center is built on it.
        startServer();
        center.emplace(QDBusConnection::sessionBus(), posted, serviceName);
        // The songs pair appears in the first test's action list in this order, after the default
        // entry; the reveal button of recording is the one the last test invokes.
        center->setNotificationCategories({{"songs", {{"spotify", "Search Spotify"}, {"favorite", "Add to Favorites"}}},
                                           {"recording", {{"reveal", "Show in Folder", true}}}});
    }
    void TearDown() override
    {
        // The server is destroyed before its named connection is closed; resetting the optional
        // also lets startServer emplace a fresh server within one test.
        server.reset();
        QDBusConnection::disconnectFromBus(kServerConnection);
    }

    void startServer()
    {
        // After server.reset() without a disconnect, connectToBus with this name hands back the
        // still open connection, and the new server registers serviceName on it again.
        server.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kServerConnection), serviceName);
        // A failed ASSERT here returns only from startServer, so SetUp goes on to build the center
        // and the test reports this failure first.
        ASSERT_TRUE(server->isRegistered());
    }

    // Adds the request and waits for its completion: none when it was shown, else the error.
    std::optional<std::string> add(NotificationRequest request)
    {
        bool done = false;
        std::optional<std::string> error;
        // The callback writes to locals by reference, so the wait below is what keeps them alive;
        // on a timeout the EXPECT fails and the still empty error is returned.
        center->add(std::move(request), [&](const std::optional<std::string>& result) {
            done = true;
            error = result;
        });
        EXPECT_TRUE(waitUntil(pumpQtEvents, [&] { return done; }));
        return error;
    }

    // Builds a request titled Song with no image and empty user info; body defaults to Jazz FM and
    // category to none, so no category buttons apply.
    static NotificationRequest request(std::string identifier, std::string body = "Jazz FM",
                                       std::optional<std::string> category = std::nullopt)
    {
        return NotificationRequest{.identifier = std::move(identifier),
                                   .title = "Song",
                                   .body = std::move(body),
                                   .categoryIdentifier = std::move(category),
                                   .userInfo = {},
                                   .image = std::nullopt};
    }

    // The process id keeps the name distinct when several test processes share one session bus.
    const QString serviceName = QStringLiteral("io.quorvane.Sorrelkin.test.Notifications.p%1").arg(::getpid());
    std::optional<FakeNotificationServer> server;
    // Shared with the center, which remembers each returned id with its user info here; tests read
    // it back by id.
    PostedNotifications posted;
    std::optional<FreedesktopNotificationCenter> center;
};

// One Notify carries the program's name and icon, replaces nothing, uses expire timeout -1, lists
// the default action with an empty label before the songs buttons, sets the desktop-entry hint and
// sends the 40 by 30 image.
TEST_F(FreedesktopNotificationCenterTest, SendsTheProgramsNotificationAndKeepsItsUserInfo)
{
    NotificationRequest shown = request("track", "Jazz FM", "songs");
    shown.userInfo.trackIdentifier = "entry-1";
    shown.image = QImage(40, 30, QImage::Format_RGB32);
    shown.image->fill(Qt::red);
    ASSERT_EQ(add(std::move(shown)), std::nullopt);

    ASSERT_EQ(server->calls().size(), 1u);
    const auto& call = server->calls()[0];
    EXPECT_EQ(call.appName, "Tovalune");
    EXPECT_EQ(call.appIcon, "io.quorvane.Sorrelkin");
    EXPECT_EQ(call.replacesID, 0u);
    EXPECT_EQ(call.summary, "Song");
    EXPECT_EQ(call.expireTimeout, -1);
    EXPECT_EQ(call.actions, (QStringList{"default", "", "spotify", "Search Spotify", "favorite", "Add to Favorites"}));
    EXPECT_EQ(call.hints.value(QStringLiteral("desktop-entry")).toString(), "io.quorvane.Sorrelkin");
    EXPECT_EQ(call.imageSize, QSize(40, 30));
    EXPECT_EQ(posted.userInfo(call.returnedID), (NotificationUserInfo{.trackIdentifier = "entry-1"}));
}

TEST_F(FreedesktopNotificationCenterTest, ServerKeepsAnsweringAfterMoreImagesThanItsConnectionHolds)
{
    // libdbus stops reading a connection while the messages it still holds pass 63 MiB.
    constexpr qsizetype kHeldMessageLimit = qsizetype(63) * 1024 * 1024;
    const QSize size(2048, 2048);
    // Each 2048 by 2048 image is 16 MiB at 4 bytes a pixel, so 63 MiB / 16 MiB truncates to 3 and
    // the test sends 6 notifications, about 96 MiB, well past the limit.
    const auto notifications = int(kHeldMessageLimit / (qsizetype(size.width()) * size.height() * 4)) + 3;
    for (int index = 0; index < notifications; ++index) {
        NotificationRequest shown = request("track-" + std::to_string(index));
        shown.image = QImage(size, QImage::Format_RGB32);
        shown.image->fill(Qt::blue);
        ASSERT_EQ(add(std::move(shown)), std::nullopt) << "notification " << index;
    }
    // Every add completed without error, so the server kept answering after the limit and the last
    // image still arrived at full size.
    ASSERT_EQ(server->calls().size(), std::size_t(notifications));
    EXPECT_EQ(server->calls().back().imageSize, size);
}

// Calls 0 and 2 share the identifier track, so call 2 replaces call 0's returned id; call 1 has
// another identifier and replaces nothing.
TEST_F(FreedesktopNotificationCenterTest, ReplacesTheLastNotificationOfTheSameRequestUntilTheServerChanges)
{
    ASSERT_EQ(add(request("track")), std::nullopt);
    ASSERT_EQ(add(request("no-tray")), std::nullopt);
    ASSERT_EQ(add(request("track")), std::nullopt);
    ASSERT_EQ(server->calls().size(), 3u);
    EXPECT_EQ(server->calls()[1].replacesID, 0u);
    EXPECT_EQ(server->calls()[2].replacesID, server->calls()[0].returnedID);

    // A restarted server starts its own ids, so the id remembered for track must not be sent to it
    // as replacesID.
    server.reset();
    startServer();
    ASSERT_EQ(add(request("track")), std::nullopt);
    EXPECT_EQ(server->calls().back().replacesID, 0u) << "a new server's numbers are its own";
}

// After the server closes recording-1, that request is shown anew with replacesID 0, while
// recording-2, still open, replaces its own earlier id.
TEST_F(FreedesktopNotificationCenterTest, ForgetsANotificationTheServerClosed)
{
    ASSERT_EQ(add(request("recording-1")), std::nullopt);
    ASSERT_EQ(add(request("recording-2")), std::nullopt);
    server->close(server->calls()[0].returnedID);

    ASSERT_EQ(add(request("recording-1")), std::nullopt);
    ASSERT_EQ(add(request("recording-2")), std::nullopt);
    ASSERT_EQ(server->calls().size(), 4u);
    EXPECT_EQ(server->calls()[2].replacesID, 0u) << "a closed notification is not replaced but shown anew";
    EXPECT_EQ(server->calls()[3].replacesID, server->calls()[1].returnedID);
}

// One capability list the server advertises, with the body and action list the center must send
// under it.
struct CapabilityCase {
    QStringList capabilities;
    QString body;
    QStringList actions;
};

TEST_F(FreedesktopNotificationCenterTest, EscapesBodiesAndAddsButtonsOnlyWhereTheServerSupportsThem)
{
    // With body-markup the center escapes &, < and > as entities; with only body the text goes
    // unchanged. Buttons, the default included, are listed only when actions is advertised.
    const std::vector<CapabilityCase> cases{
        {{"actions", "body-markup"}, "Rock &amp; Roll &lt;b&gt;FM&lt;/b&gt;", {"default", "", "favorite", "Add to Favorites"}},
        {{"body"}, "Rock & Roll <b>FM</b>", {}},
    };
    // Narrows songs to one button so the expected lists stay short.
    center->setNotificationCategories({{"songs", {{"favorite", "Add to Favorites"}}}});
    for (const auto& testCase : cases) {
        // The second case passes only if the center learns the server's capabilities again after
        // the first add rather than keeping the first answer.
        server->capabilities = testCase.capabilities;
        ASSERT_EQ(add(request("track", "Rock & Roll <b>FM</b>", "songs")), std::nullopt);
        EXPECT_EQ(server->calls().back().body, testCase.body) << testCase.capabilities.join(",").toStdString();
        EXPECT_EQ(server->calls().back().actions, testCase.actions) << testCase.capabilities.join(",").toStdString();
    }
}

TEST_F(FreedesktopNotificationCenterTest, ControlCodesInTheSummaryBecomeSpaces)
{
    // A station's title: terminal escapes, a line break, a C1 control; the joiner of an emoji
    // sequence is text and stays.
    NotificationRequest shown = request("track", "Jazz\nFM");
    shown.title = "\x1B[31mRed\r\nSong\u0085\x07 \U0001F469\u200D\U0001F3A4";
    ASSERT_EQ(add(std::move(shown)), std::nullopt);
    ASSERT_EQ(server->calls().size(), 1u);
    // Each control code becomes one space, none merged: ESC gives the leading space, \r\n gives
    // two, and U+0085, BEL and the literal space give three before the emoji; U+200D is kept.
    EXPECT_EQ(server->calls()[0].summary, QStringLiteral(u" [31mRed  Song   \U0001F469\u200D\U0001F3A4"));
    // Only the summary is cleaned; the body's newline arrives as written.
    EXPECT_EQ(server->calls()[0].body, "Jazz\nFM");
}

TEST_F(FreedesktopNotificationCenterTest, ReportsAFailedOrUnansweredNotify)
{
    server->notifyError = QStringLiteral("too many notifications");
    // The error reply's message becomes the error text, and a failed Notify leaves nothing in
    // posted.
    EXPECT_EQ(add(request("track")), "too many notifications");
    EXPECT_EQ(posted.count(), 0u);

    server.reset();
    // server.reset() releases serviceName, so this Notify has no recipient and must still
    // complete, with an error, for add's wait to end.
    const auto error = add(request("track"));
    ASSERT_TRUE(error.has_value()) << "no server is an error, not a hang";
}

TEST_F(FreedesktopNotificationCenterTest, AnswersGrantedAtOnce)
{
    std::optional<bool> granted;
    // The callback runs before requestAuthorization returns, with true and no error, so no event
    // pumping is needed.
    center->requestAuthorization([&](bool answer, const std::optional<std::string>& error) {
        EXPECT_FALSE(error);
        granted = answer;
    });
    EXPECT_EQ(granted, true);
}

TEST_F(FreedesktopNotificationCenterTest, AButtonOfAShownNotificationComesBackWithItsActivationToken)
{
    std::vector<NotificationResponse> responses;
    FreedesktopNotificationActions actions(
        QDBusConnection::sessionBus(), posted, [&](NotificationResponse response) { responses.push_back(response); },
        serviceName);
    // Waits until the actions object knows which connection owns serviceName; PostedNotifications
    // accepts an action only from that owner, so an earlier invoke could be dropped.
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !actions.serviceOwner().isEmpty(); }));
    NotificationRequest shown = request("recording", "saved.mp3", "recording");
    shown.userInfo = {.recordingFilename = "saved.mp3", .isRecordingNotification = true};
    ASSERT_EQ(add(std::move(shown)), std::nullopt);

    // The fake server sends the reveal action with an activation token for the returned id; the
    // response must carry both the token and the file name add stored.
    server->invokeAction(server->calls().back().returnedID, QStringLiteral("reveal"), QStringLiteral("token-7"));
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !responses.empty(); }));
    EXPECT_EQ(responses[0].actionIdentifier, "reveal");
    EXPECT_EQ(responses[0].userInfo.recordingFilename, "saved.mp3");
    EXPECT_EQ(responses[0].activationToken, "token-7");
}

} // namespace
} // namespace tovalune::platform
