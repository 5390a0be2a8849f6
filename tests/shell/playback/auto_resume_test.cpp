/*
 * Tests the automatic resume of a wanted station. After a failure, a stall or a connection
 * timeout, a retry is scheduled on the manual main thread's clock; when it fires, it sends a play
 * call and logs one "auto-resuming" line. The fixture builds on the status bar fixture's
 * controller, fake player and store. It drives player states through report(), runs queued jobs
 * with mainThread.runPending() and advances virtual time to fire retries. Further cases cover
 * cancelling retries, network loss and return through a fake path monitor, a wanted station that
 * can no longer play, and wake signals from logind on a private D-Bus system bus.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QDBusConnection>
#include <QDBusMessage>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/captured_log.h"
#include "platform/desktop/logind_sleep_watcher.h"
#include "shell/tray/status_bar_fixture.h"
#include "support/private_dbus_daemon.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;
using Call = FakeStationPlayer::Call;

// A monitor whose start() stores the handler into a variable owned by the test, so the test can
// call that handler to report the network path. The referenced variable must outlive the monitor.
class FakePathMonitor final : public platform::PathMonitor {
public:
    explicit FakePathMonitor(UpdateHandler& handler) : handler_(handler) {}
    void start(UpdateHandler handler) override { handler_ = std::move(handler); }

private:
    UpdateHandler& handler_;
};

class AutoResumeTest : public StatusBarFixture {
protected:
    // Only the station is added here. The controller is built later, in startJazz or
    // makeController, so a test can replace pathMonitor first.
    void SetUp() override { jazz = addStation("Jazz FM", 1); }

    // Builds the controller if needed, asks it to play, has the fake player report playing and
    // runs the queued jobs. It then clears the recorded calls, so later checks see only calls made
    // by auto-resume.
    void startJazz()
    {
        if (!controller)
            makeController();
        controller->play(*jazz);
        player.startPlaying(*jazz);
        mainThread.runPending();
        player.calls.clear();
    }
    // The station id is passed only when isPlaying is true. Pending jobs run afterwards, so the
    // controller has reacted before the caller checks anything.
    void report(PlaybackStatus status, bool isPlaying = false)
    {
        player.setState(std::move(status), isPlaying ? std::optional(jazz->persistentModelID()) : std::nullopt,
                        isPlaying);
        mainThread.runPending();
    }
    void fail() { report(PlaybackStatus::failed("Jazz FM", "The stream stopped unexpectedly")); }

    // Seconds until the waiting retry fires; -1 when none waits.
    double secondsToRetry()
    {
        const auto& fireAt = controller->autoResume().retryFireAt();
        if (!fireAt)
            return -1;
        // Measured against the manual clock's now, so it shrinks as the test advances time.
        return std::chrono::duration<double>(*fireAt - mainThread.clock().now()).count();
    }
    // Lines for this reason; for any reason without one.
    std::size_t resumeLines(const std::optional<std::string>& reason = std::nullopt)
    {
        const auto messages = log.messages();
        return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
            // With a reason, only exact lines for that reason are counted; without one, any line
            // with the Jazz FM prefix counts.
            return reason ? m == "auto-resuming Jazz FM after " + *reason : m.starts_with("auto-resuming Jazz FM after ");
        }));
    }

    CapturedAppLog log{mainThread};
    std::shared_ptr<RadioStation> jazz;
};

// One parameter row: the status the player reports before each retry, the reason expected in the
// log line, and the delay in seconds expected for each attempt in turn.
struct RetryCase {
    std::string name;
    // What the player reports after each start.
    PlaybackStatus::Case reported;
    std::string reason;
    std::vector<double> delays;
};

// Prints only the name, so a failing case is shown by its name.
void PrintTo(const RetryCase& retryCase, std::ostream* out)
{
    *out << retryCase.name;
}

class Retries : public AutoResumeTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(Retries, ComeAfterGrowingDelaysWithOneLogLinePerResume)
{
    startJazz();
    const auto& retryCase = GetParam();
    for (std::size_t index = 0; index < retryCase.delays.size(); ++index) {
        // Failed and waiting are reported again before every attempt, while connecting is reported
        // only before the first one.
        switch (retryCase.reported) {
        case PlaybackStatus::Case::failed:
            fail();
            break;
        case PlaybackStatus::Case::waiting:
            report(PlaybackStatus::waiting("Jazz FM"), true);
            break;
        default:
            // A resume leaves the player connecting.
            if (index == 0)
                report(PlaybackStatus::connecting("Jazz FM"));
            break;
        }
        // ASSERT ends the loop at the first wrong delay, so one mistake does not cascade into
        // every later attempt.
        ASSERT_DOUBLE_EQ(secondsToRetry(), retryCase.delays[index]) << "attempt " << index;
        // The delays are whole seconds, so the int conversion is exact; for example, 2.0 s becomes
        // 2000 ms.
        mainThread.advance(std::chrono::milliseconds(static_cast<int>(retryCase.delays[index] * 1000)));
        EXPECT_EQ(player.calls.back(), FakeStationPlayer::playCall(*jazz)) << "attempt " << index;
        // From 30 s on, the connecting retry armed by the previous resume is due no later
        // than the new one and stays, with its own reason.
        EXPECT_EQ(resumeLines(), index + 1);
        // Below 30 s, the count for this case's reason must equal the count of all lines, so every
        // resume so far carried that reason.
        if (retryCase.delays[index] < 30) {
            EXPECT_EQ(resumeLines(retryCase.reason), index + 1);
        }
    }
    // After all the retries, the station is still the wanted one.
    EXPECT_EQ(controller->desiredPlaybackStationID(), jazz->persistentModelID());
}

// Failed grows 2, 5, 10, 20, 30 and then stays at 30. Stalled repeats 12 three times before 20 and
// 30. Connecting repeats 25 four times before 30.
INSTANTIATE_TEST_SUITE_P(
    ByStatus, Retries,
    ::testing::Values(RetryCase{"Failed", PlaybackStatus::Case::failed, "Playback failed", {2, 5, 10, 20, 30, 30}},
                      RetryCase{"Stalled", PlaybackStatus::Case::waiting, "Playback stalled", {12, 12, 12, 20, 30}},
                      RetryCase{"Connecting", PlaybackStatus::Case::connecting, "Connection timed out",
                                {25, 25, 25, 25, 30}}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return info.param.name; });

TEST_F(AutoResumeTest, ALaterReportNeverPostponesARetry)
{
    startJazz();
    fail();
    mainThread.advance(1s);
    // The second failure keeps the first fire time: 2 s after the first failure, minus the 1 s
    // already passed, leaves 1 s.
    fail();
    EXPECT_DOUBLE_EQ(secondsToRetry(), 1);
    // No retry has fired yet, so the player has seen no call.
    EXPECT_TRUE(player.calls.empty());
}

TEST_F(AutoResumeTest, PlayingAgainCancelsTheRetryAndResetsTheAttempts)
{
    startJazz();
    fail();
    mainThread.advance(2s);
    // The first retry has fired, so attempt is 1, and the stall now arms a 12 s retry.
    report(PlaybackStatus::waiting("Jazz FM"), true);
    EXPECT_EQ(controller->autoResume().attempt(), 1);
    EXPECT_DOUBLE_EQ(secondsToRetry(), 12);
    // Playing again clears the waiting retry and resets attempt to 0.
    player.startPlaying(*jazz);
    mainThread.runPending();
    EXPECT_DOUBLE_EQ(secondsToRetry(), -1);
    EXPECT_EQ(controller->autoResume().attempt(), 0);
}

TEST_F(AutoResumeTest, AnExplicitStopOrPlayResetsEverything)
{
    startJazz();
    fail();
    // The explicit stop cancels the pending retry, so a minute later the stop is the only call.
    controller->stop();
    mainThread.runPending();
    EXPECT_DOUBLE_EQ(secondsToRetry(), -1);
    mainThread.advance(60s);
    EXPECT_EQ(player.calls, std::vector<Call>{FakeStationPlayer::stopCall()});
}

TEST_F(AutoResumeTest, NetworkLossWaitsAndItsReturnForcesAResume)
{
    // The handler lives in the test and is wired in before startJazz builds the controller. The
    // check below shows that building the controller called start() on the monitor.
    platform::PathMonitor::UpdateHandler pathUpdate;
    pathMonitor = std::make_unique<FakePathMonitor>(pathUpdate);
    startJazz();
    ASSERT_TRUE(pathUpdate);
    fail();
    ASSERT_GT(secondsToRetry(), 0);

    // Losing the path cancels the waiting retry and marks a forced resume for when the network
    // returns.
    pathUpdate(false);
    mainThread.runPending();
    EXPECT_FALSE(controller->autoResume().networkIsAvailable());
    EXPECT_TRUE(controller->autoResume().shouldForceResumeAfterNetworkInterruption());
    EXPECT_DOUBLE_EQ(secondsToRetry(), -1) << "the waiting retry is cancelled";
    fail();
    EXPECT_DOUBLE_EQ(secondsToRetry(), -1) << "nothing is scheduled while the network is down";

    player.startPlaying(*jazz); // the player claims to play
    mainThread.runPending();
    // Even though the player claims to play, the network's return forces a resume 2 s later. It
    // logs its own reason and clears the force flag.
    pathUpdate(true);
    mainThread.runPending();
    EXPECT_DOUBLE_EQ(secondsToRetry(), 2);
    mainThread.advance(2s);
    EXPECT_EQ(player.calls.back(), FakeStationPlayer::playCall(*jazz));
    EXPECT_EQ(resumeLines("Network became available"), 1u);
    EXPECT_FALSE(controller->autoResume().shouldForceResumeAfterNetworkInterruption());
}

TEST_F(AutoResumeTest, ASatisfiedPathWhileAllIsWellDoesNothing)
{
    startJazz();
    // Playback is healthy and no forced resume is pending, so a network-available report arms
    // nothing.
    controller->networkAvailabilityChanged(true);
    EXPECT_DOUBLE_EQ(secondsToRetry(), -1);
    mainThread.advance(60s);
    EXPECT_TRUE(player.calls.empty());
}

// A named change to the wanted station that should end auto-resume: deleting it, disabling it, or
// giving its stream URL an upper-case scheme.
struct UnplayableCase {
    std::string name;
    std::function<void(const std::shared_ptr<RadioStation>&, ModelContext&)> change;
};

void PrintTo(const UnplayableCase& unplayableCase, std::ostream* out)
{
    *out << unplayableCase.name;
}

class UnplayableWantedStation : public AutoResumeTest, public ::testing::WithParamInterface<UnplayableCase> {};

TEST_P(UnplayableWantedStation, EndsAutoResumeWhenTheRetryFires)
{
    startJazz();
    fail();
    GetParam().change(jazz, container->mainContext());
    // The change is saved before the retry fires, so the retry sees the stored state.
    ASSERT_TRUE(container->mainContext().save().ok());
    mainThread.advance(2s);
    EXPECT_TRUE(player.calls.empty());
    // The fired retry plays nothing and drops the wanted station, so the later failure arms no
    // retry.
    EXPECT_EQ(controller->desiredPlaybackStationID(), std::nullopt);
    fail();
    EXPECT_DOUBLE_EQ(secondsToRetry(), -1) << "nothing is wanted any more";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnplayableWantedStation,
    ::testing::Values(
        UnplayableCase{"Deleted", [](const auto& station, ModelContext& context) { context.deleteModel(station); }},
        UnplayableCase{"Disabled", [](const auto& station, ModelContext&) { station->setIsEnabled(false); }},
        UnplayableCase{"UpperCaseScheme",
                       [](const auto& station, ModelContext&) {
                           station->setStreamURLString("HTTP://radio.example/stream");
                       }}),
    [](const ::testing::TestParamInfo<UnplayableCase>& info) { return info.param.name; });

// ---- Wake, from logind on a private system bus ----

void prepareForSleep(QDBusConnection& connection, bool sleeping)
{
    // Builds PrepareForSleep with the watcher's object path and interface. Sent with false, it is
    // the end-of-sleep signal, that is, the wake.
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(platform::LogindSleepWatcher::kPath),
                                                     QString::fromLatin1(platform::LogindSleepWatcher::kInterface),
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    // send() only queues the signal; the watcher gets it once the Qt loop runs, which retryArmed
    // pumps.
    ASSERT_TRUE(connection.send(signal));
}

class Wake : public AutoResumeTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the station exists.
        AutoResumeTest::SetUp();
        ASSERT_TRUE(systemBus.isRunning());
        // The watcher uses the system bus: this process's is the private one.
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address().c_str(), 1);
        // The fake-logind connection claims logind's service name, so its signals can be told
        // apart from the intruder's.
        ASSERT_TRUE(logind.registerService(QString::fromLatin1(platform::LogindSleepWatcher::kService)));
        // The watcher is built after the environment variable is set, so it connects to the
        // private bus.
        sleepWatcher = std::make_unique<platform::LogindSleepWatcher>();
        ASSERT_TRUE(sleepWatcher->isWatching());
    }
    void TearDown() override
    {
        // The named connections are removed, so each test can connect under the same names again.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
    }

    // Runs the Qt loop and the controller's jobs until a retry waits, or a short while passes.
    bool retryArmed(std::chrono::milliseconds deadline = std::chrono::seconds(10))
    {
        // Polls until a retry is armed or the deadline passes. Each poll pumps Qt events and then
        // runs the controller's queued jobs.
        return waitUntil(
            pumpQtEvents,
            [this] {
                mainThread.runPending();
                return controller->autoResume().retryFireAt().has_value();
            },
            deadline);
    }

    PrivateDBusDaemon systemBus;
    // Members are initialised in declaration order, so both connections are made after the private
    // bus has started.
    QDBusConnection logind = systemBus.connect(QStringLiteral("fake-logind"));
    QDBusConnection intruder = systemBus.connect(QStringLiteral("intruder"));
};

TEST_F(Wake, LogindsWakeReplaysTheWantedStationTwoSecondsLater)
{
    startJazz();
    // A wake sent from a connection that does not own logind's name arms nothing within 300 ms.
    prepareForSleep(intruder, false);
    EXPECT_FALSE(retryArmed(std::chrono::milliseconds(300))) << "another connection is not logind";

    // The same wake from the name's owner arms a 2 s retry, logged with the wake reason.
    prepareForSleep(logind, false);
    ASSERT_TRUE(retryArmed());
    EXPECT_DOUBLE_EQ(secondsToRetry(), 2);
    mainThread.advance(2s);
    EXPECT_EQ(player.calls.back(), FakeStationPlayer::playCall(*jazz));
    EXPECT_EQ(resumeLines("the computer woke from sleep"), 1u);
}

TEST_F(Wake, WithNothingWantedNothingHappens)
{
    // The controller never got a play request, so a wake must neither arm a retry nor set the
    // forced-resume flag.
    makeController();
    prepareForSleep(logind, false);
    EXPECT_FALSE(retryArmed(std::chrono::milliseconds(300)));
    EXPECT_FALSE(controller->autoResume().shouldForceResumeAfterNetworkInterruption());
}

} // namespace
} // namespace tovalune::test
