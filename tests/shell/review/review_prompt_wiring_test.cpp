// The controller's review prompt: the version noted at construction, listening counted as
// playback changes, sleep left out, and the check each time the History window shows.

#include <gtest/gtest.h>

#include <QLabel>

#include <mutex>
#include <thread>

#include "library/log/app_log.h"
#include "platform/desktop/logind_sleep_watcher.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/settings/atomic_file_write.h"
#include "shell/tray/status_bar_fixture.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;

// Tests that the controller's review-prompt tracker records the version seen at construction,
// counts listening time as playback changes, leaves sleep out, and checks its policy each time the
// History window opens. The fixture swaps in its own defaults, a sleep watcher whose signals the
// tests raise by hand, and a History window that is only a label. Anything the controller reads at
// construction has to be set before makeController. Tests then drive the player and the manual
// main thread, and read the day's listening seconds back from the defaults.
class ReviewPromptWiring : public StatusBarFixture {
protected:
    ReviewPromptWiring()
    {
        // Assigned before any test calls makeController, so the controller's tracker reads and
        // writes this in-memory store.
        reviewPromptDefaults = platform::UserDefaults::inMemory(mainThread);
        auto watcher = std::make_unique<platform::LogindSleepWatcher>(QDBusConnection(QStringLiteral("none")));
        // The raw pointer is kept before ownership moves, so tests can still emit aboutToSleep and
        // didWake after the fixture owns the watcher.
        sleepWatcherSignals = watcher.get();
        sleepWatcher = std::move(watcher);
        // A plain label lets showPlaybackHistory build a History window offscreen without the real
        // history view.
        windowContents.playbackHistory = [](const PlaybackHistoryWindowContext&) {
            return std::make_unique<QLabel>(QStringLiteral("history"));
        };
    }

    // Empty until the tracker has stored the current day's seconds at least once.
    std::optional<double> listenedToday() const
    {
        return reviewPromptDefaults->doubleValue(ReviewPromptTracker::kCurrentDaySecondsKey);
    }

    platform::LogindSleepWatcher* sleepWatcherSignals = nullptr;
};

// Ten minutes of playing, then sleep, then eight hours on the clock alone, then five more minutes:
// 10 + 5 = 15 minutes, or 900 seconds.
TEST_F(ReviewPromptWiring, ListeningIsCountedFromPlaybackChangesButNotAcrossSleep)
{
    auto jazz = addStation("Jazz", 1);
    makeController();
    // The controller notes the running version when it is constructed, before any playback.
    EXPECT_EQ(reviewPromptDefaults->stringValue(ReviewPromptTracker::kVersionFirstSeenVersionKey), "2.0");

    player.startPlaying(*jazz);
    mainThread.runPending();
    mainThread.advance(10min);
    Q_EMIT sleepWatcherSignals->aboutToSleep();
    mainThread.runPending();
    // Only the clock moves here, so the eight hours pass while the tracker treats the computer as
    // asleep.
    mainThread.manualClock().advance(8h);
    Q_EMIT sleepWatcherSignals->didWake();
    mainThread.runPending();
    mainThread.advance(5min);
    player.stop();
    mainThread.runPending();
    EXPECT_EQ(listenedToday(), 15 * 60.0) << "the eight hours asleep are not listening";
}

// Title changes every five seconds: listening time reaches the settings at most once a
// minute while playing, written off the main thread then, and at once on the main thread
// when playback stops, the computer sleeps or the program quits, without a second of it
// lost.
class ListeningTimeWrites : public ReviewPromptWiring {
protected:
    // One write of the settings file: where it ran and the listening seconds it held.
    struct ListeningFileWrite {
        // Compared against mainThreadID inside the write hook.
        bool onMainThread = false;
        // Empty when the written document has no day-seconds entry or it holds a non-double value.
        std::optional<double> seconds;

        // Defaulted equality lets std::find and EXPECT_EQ compare whole records.
        bool operator==(const ListeningFileWrite&) const = default;
    };

    void SetUp() override
    {
        // Replaces the in-memory defaults with a file-backed store. Its write hook decodes each
        // document about to be written, records the thread and seconds under the mutex (the hook
        // can run off the main thread), then still writes the file atomically.
        reviewPromptDefaults = platform::UserDefaults::openFile(
            settingsFolder.file("settings.json"), mainThread,
            [this](const std::filesystem::path& path, std::string_view contents) {
                const auto document = platform::decodeSettingsDocument(std::string(contents));
                const auto found = document.values.find(ReviewPromptTracker::kCurrentDaySecondsKey);
                const double* seconds = found != document.values.end() ? std::get_if<double>(&found->second) : nullptr;
                {
                    const std::lock_guard lock(fileWritesMutex);
                    fileWrites.push_back({std::this_thread::get_id() == mainThreadID,
                                          seconds ? std::optional(*seconds) : std::nullopt});
                }
                return platform::writeFileAtomically(path, contents);
            });
        // Built after the file-backed defaults exist, so the controller writes through them.
        jazz = addStation("Jazz", 1);
        makeController();
        // Counts change notifications for the day-seconds key, which is separate from the file
        // writes the hook records.
        subscription = reviewPromptDefaults->subscribe([this](const std::string& key) {
            if (key == ReviewPromptTracker::kCurrentDaySecondsKey)
                ++writes;
        });
        // Every test in this fixture begins with playback already running.
        player.startPlaying(*jazz);
        mainThread.runPending();
    }

    // The controller writes at its end: before the folder and the record of writes go.
    void TearDown() override
    {
        controller.reset();
        // Released after the controller, because the controller's final write goes through this
        // store.
        reviewPromptDefaults.reset();
    }

    // `seconds` of playback with a new title every five seconds.
    void playTitles(int seconds)
    {
        // One step per five seconds, rounded up: 55 gives elapsed 0, 5, …, 50, which is 11 steps
        // and 55 seconds.
        for (int elapsed = 0; elapsed < seconds; elapsed += 5) {
            mainThread.advance(5s);
            // Each step carries a different title, so each step is a playback change the
            // controller sees.
            player.publishTrackUpdate(TrackTitleUpdate{.stationID = jazz->persistentModelID(),
                                                       .title = "Song " + std::to_string(elapsed),
                                                       .observedAt = mainThread.manualClock().wallNow(),
                                                       .source = TrackTitleSource::stationMetadata,
                                                       .metadataSource = StationMetadataSource::icy});
            mainThread.runPending();
        }
    }

    // Takes the lock because the hook may still be appending from a background write.
    bool wasWritten(const ListeningFileWrite& write)
    {
        const std::lock_guard lock(fileWritesMutex);
        return std::find(fileWrites.begin(), fileWrites.end(), write) != fileWrites.end();
    }

    ListeningFileWrite lastFileWrite()
    {
        const std::lock_guard lock(fileWritesMutex);
        // A default record stands in when no write has happened yet.
        return fileWrites.empty() ? ListeningFileWrite{} : fileWrites.back();
    }

    std::shared_ptr<RadioStation> jazz;
    platform::UserDefaults::Subscription subscription;
    int writes = 0;
    test::TempDir settingsFolder{"tovalune-listening-writes"};
    // Captured on the thread that builds the fixture, which is the one that runs mainThread's
    // pending work.
    const std::thread::id mainThreadID = std::this_thread::get_id();
    std::mutex fileWritesMutex;
    std::vector<ListeningFileWrite> fileWrites;
};

TEST_F(ListeningTimeWrites, TitleChangesWriteAtMostOnceAMinuteAndStoppingWritesAtOnce)
{
    // 55 seconds is under a minute, so nothing is stored yet.
    playTitles(55);
    EXPECT_EQ(listenedToday(), std::nullopt);
    // The title change at 60 seconds crosses the minute, so 60 is stored; the 65th second stays
    // uncounted until the next write.
    playTitles(10);
    EXPECT_EQ(listenedToday(), 60.0);
    // Polled because that write finishes on another thread.
    EXPECT_TRUE(waitUntil([&] { return wasWritten({.onMainThread = false, .seconds = 60.0}); }));
    EXPECT_FALSE(wasWritten({.onMainThread = true, .seconds = 60.0})) << "the main thread waited for the disk";
    // At 115 seconds the next minute has not been reached, so the stored value stays 60.
    playTitles(50);
    EXPECT_EQ(listenedToday(), 60.0);
    player.stop();
    mainThread.runPending();
    EXPECT_EQ(listenedToday(), 115.0);
    EXPECT_EQ(lastFileWrite(), (ListeningFileWrite{.onMainThread = true, .seconds = 115.0}));
    // Two notifications: one for 60 and one for 115.
    EXPECT_EQ(writes, 2);
}

TEST_F(ListeningTimeWrites, SleepWritesWhatWasCounted)
{
    // 40 seconds is under a minute, so only the sleep can have written it.
    playTitles(40);
    Q_EMIT sleepWatcherSignals->aboutToSleep();
    mainThread.runPending();
    EXPECT_EQ(listenedToday(), 40.0);
    EXPECT_EQ(lastFileWrite(), (ListeningFileWrite{.onMainThread = true, .seconds = 40.0}));
}

TEST_F(ListeningTimeWrites, QuitWritesWhatWasCounted)
{
    playTitles(40);
    // At quit the event loop has ended: the player's stop never reaches the controller.
    controller.reset();
    EXPECT_EQ(listenedToday(), 40.0);
    EXPECT_EQ(lastFileWrite(), (ListeningFileWrite{.onMainThread = true, .seconds = 40.0}));
}

TEST_F(ReviewPromptWiring, TheHistoryWindowRequestsThePromptWhenThePolicyAllows)
{
    // Listening days, version and first-seen time are preset before makeController, because the
    // controller reads them when it is built.
    reviewPromptDefaults->set(ReviewPromptTracker::kListeningDaysKey, std::int64_t{5});
    reviewPromptDefaults->set(ReviewPromptTracker::kVersionFirstSeenVersionKey, std::string("2.0"));
    reviewPromptDefaults->set(ReviewPromptTracker::kVersionFirstSeenAtKey, mainThread.manualClock().wallNow() - 48h);
    auto jazz = addStation("Jazz", 1);
    makeController();
    player.startPlaying(*jazz);
    mainThread.runPending();

    // The memory sink captures the policy's log lines. Configuring with nullptr afterwards
    // detaches it before the sink goes away.
    auto sink = std::make_shared<platform::MemoryLogSink>();
    AppLog::configure(nullptr, sink);
    controller->showPlaybackHistory();
    // The second show finds the prompt already requested for 2.0 and logs that instead of asking
    // again.
    controller->showPlaybackHistory();
    AppLog::configure(nullptr, nullptr);
    EXPECT_EQ(sink->messages(), (std::vector<std::string>{"requesting the review prompt for 2.0",
                                                          "review prompt not requested: already asked for 2.0"}));
    EXPECT_EQ(reviewPromptDefaults->dateValue(ReviewPromptTracker::kLastRequestedAtKey),
              mainThread.manualClock().wallNow());
}

} // namespace
} // namespace tovalune::test
