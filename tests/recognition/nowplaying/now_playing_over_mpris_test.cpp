// The publisher and the MPRIS centre together, seen from a second bus connection as the
// desktop shell sees them.

#include "concurrency/clock.h"
#include "concurrency/qt_main_thread.h"
#include "recognition/nowplaying/now_playing_publisher.h"
#include "recognition/nowplaying/scripted_artwork_sources.h"
#include "support/mpris_test_fixture.h"
#include "support/wait_until.h"

#include <QDBusConnection>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;

// Runs the publisher against the centre and clock that MprisTestFixture provides, with a Qt main
// thread. Properties are read and methods are called through the fixture's helpers.
class NowPlayingOverMpris : public MprisTestFixture {
protected:
    void SetUp() override
    {
        MprisTestFixture::SetUp();
        // If the base setup failed fatally, the publisher is not built, since it would need the
        // centre that the base provides.
        if (HasFatalFailure())
            return;
        mainThread = std::make_unique<QtMainThread>();
        // The player callback returns a copy of the player member, so each update reads the values
        // the test set last.
        publisher = std::make_unique<recognition::NowPlayingPublisher>(
            [this] { return player; }, "Tovalune",
            recognition::NowPlayingPublisher::Services{*center, sources, *mainThread, clock});
    }

    QVariant property(const char* name) { return playerProperty(name); }
    QDBusMessage call(const char* method) { return callPlayer(method); }
    // In PropertiesChanged, argument 1 is the map of changed properties. It is unwrapped to plain
    // values so the test can compare keys and values.
    static QVariantMap changedValues(const QDBusMessage& signal)
    {
        return plainDBusValue(signal.arguments().value(1)).toMap();
    }

    ScriptedArtworkSources sources;
    recognition::NowPlayingInput player;
    std::unique_ptr<QtMainThread> mainThread;
    std::unique_ptr<recognition::NowPlayingPublisher> publisher;
};

// Without a song, the title is the station, the artist is "Tovalune" and the album carries the
// status text. A failed connection shows its error text and "Stopped". Stopped after a station
// shows "Paused", and stopped with no last station publishes empty metadata.
TEST_F(NowPlayingOverMpris, TheDesktopSeesTheStatusTable)
{
    const struct {
        const char* label;
        PlaybackStatus status;
        std::optional<std::string> lastStation;
        const char* shownStatus;
        const char* album; // nullptr: empty metadata
    } cases[] = {
        {"connecting", PlaybackStatus::connecting("Jazz FM"), std::nullopt, "Paused", "Connecting"},
        {"playing", PlaybackStatus::playing("Jazz FM"), "Jazz FM", "Playing", "Live Radio"},
        {"waiting", PlaybackStatus::waiting("Jazz FM"), "Jazz FM", "Paused", "Buffering"},
        {"failed", PlaybackStatus::failed("Jazz FM", "Connection refused"), "Jazz FM", "Stopped", "Connection refused"},
        {"stopped after playing", PlaybackStatus::stopped(), "Jazz FM", "Paused", "Stopped"},
        {"stopped, nothing played", PlaybackStatus::stopped(), std::nullopt, "Stopped", nullptr},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.label);
        player.playbackStatus = entry.status;
        player.lastStationName = entry.lastStation;
        publisher->update();
        EXPECT_EQ(property("PlaybackStatus").toString().toStdString(), entry.shownStatus);
        const QVariantMap metadata = property("Metadata").toMap();
        if (entry.album == nullptr) {
            EXPECT_TRUE(metadata.isEmpty());
            continue;
        }
        EXPECT_EQ(metadata.value("xesam:title").toString(), QStringLiteral("Jazz FM"));
        EXPECT_EQ(metadata.value("xesam:artist").toStringList(), QStringList{QStringLiteral("Tovalune")});
        EXPECT_EQ(metadata.value("xesam:album").toString().toStdString(), entry.album);
    }
}

// Position is in microseconds and is computed when it is read. A start 10 s ago gives 10,000,000,
// and 5 s more gives 15,000,000 without another update. Waiting freezes it, and playing again
// counts the whole 10 + 5 + 30 = 45 s from the start.
TEST_F(NowPlayingOverMpris, PositionGrowsWhilePlayingAndFreezesWhilePaused)
{
    player.playbackStatus = PlaybackStatus::playing("Jazz FM");
    player.playbackStartedAt = clock.wallNow() - 10s;
    publisher->update();
    EXPECT_EQ(property("Position"), QVariant(qlonglong(10'000'000)));
    clock.advance(5s);
    EXPECT_EQ(property("Position"), QVariant(qlonglong(15'000'000)));

    player.playbackStatus = PlaybackStatus::waiting("Jazz FM");
    publisher->update();
    clock.advance(30s);
    EXPECT_EQ(property("Position"), QVariant(qlonglong(15'000'000)));
    EXPECT_EQ(property("Rate"), QVariant(1.0));

    // Playing again, the position is the time since the start.
    player.playbackStatus = PlaybackStatus::playing("Jazz FM");
    publisher->update();
    EXPECT_EQ(property("Position"), QVariant(qlonglong(45'000'000)));
}

TEST_F(NowPlayingOverMpris, TheDesktopsCommandsReachTheHandlers)
{
    std::vector<std::string> ran;
    const auto record = [&ran](std::string name) { return [&ran, name] { ran.push_back(name); }; };
    // The next handler is left empty, so CanGoNext is false while CanGoPrevious is true.
    publisher->configureRemoteCommands({record("play"), record("pause"), record("toggle"), {}, record("previous")});
    EXPECT_EQ(property("CanGoNext"), QVariant(false));
    EXPECT_EQ(property("CanGoPrevious"), QVariant(true));

    for (const char* method : {"Play", "PlayPause", "Next", "Previous", "Stop"})
        EXPECT_EQ(call(method).type(), QDBusMessage::ReplyMessage) << method;
    // Next reaches no handler because its slot is empty, and Stop runs the pause handler. That
    // leaves four entries in call order.
    const std::vector<std::string> expected{"play", "toggle", "previous", "pause"};
    // Each call is answered at once, but its handler runs later on the Qt main thread, so events
    // are pumped until all four have run.
    EXPECT_TRUE(waitUntil(pumpQtEvents, [&] { return ran.size() >= expected.size(); }));
    EXPECT_EQ(ran, expected);
}

TEST_F(NowPlayingOverMpris, PropertiesChangedCarriesOnlyWhatChanged)
{
    const auto changes = recordPropertiesChanged();
    ASSERT_TRUE(changes->isConnected());

    player.playbackStatus = PlaybackStatus::playing("Jazz FM");
    player.lastStationName = "Jazz FM";
    player.playbackStartedAt = clock.wallNow();
    publisher->update();
    ASSERT_TRUE(changes->waitForCount(1));
    // Only Metadata and PlaybackStatus appear. Position is not in the signal, even though it
    // changes with time.
    EXPECT_EQ(changedValues(changes->messages().at(0)).keys(), (QStringList{"Metadata", "PlaybackStatus"}));

    // Time passing and the same state published again change nothing.
    clock.advance(20s);
    publisher->update();
    // A new song changes the metadata only.
    player.currentTrackTitle = "So What";
    publisher->update();
    // The second message is the song change, which shows that the 20 s advance and the republish
    // of the same state sent nothing.
    ASSERT_TRUE(changes->waitForCount(2));
    const QVariantMap song = changedValues(changes->messages().at(1));
    EXPECT_EQ(song.keys(), QStringList{"Metadata"});
    EXPECT_EQ(song.value("Metadata").toMap().value("xesam:title").toString(), QStringLiteral("So What"));

    // Configuring the commands announces what can be done, nothing else.
    publisher->configureRemoteCommands({[] {}, [] {}, [] {}, [] {}, {}});
    ASSERT_TRUE(changes->waitForCount(3));
    EXPECT_EQ(changedValues(changes->messages().at(2)),
              (QVariantMap{{"CanPlay", true}, {"CanPause", true}, {"CanGoNext", true}}));
}

} // namespace
} // namespace tovalune::test
