/*
 * Tests AppLog's level parsing and the threshold, which is read from the log-level setting on
 * every call. It also checks how levels map to sink log types, the text of each category's
 * messages, and the fallback to stderr when nothing is configured. The fixture configures logging
 * with in-memory defaults and a memory sink when it is built, and clears that configuration when
 * it is destroyed. Each test therefore starts from a known sink and defaults. A last test logs
 * from several threads while the level and the configuration keep changing.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/settings/user_defaults.h"

namespace tovalune::AppLog {
namespace {

using platform::LogType;
using platform::RecordedLogEntry;

// The subsystem every entry carries under the fixture's configuration.
constexpr std::string_view kSubsystem = "io.quorvane.Sorrelkin";

class AppLogTest : public ::testing::Test {
protected:
    AppLogTest() { configure(defaults, sink); }
    ~AppLogTest() override { configure(nullptr, nullptr); }

    // The level is stored as text; the tests also store other types to show they read as no level.
    void setLogLevel(std::string_view name) { defaults->set(kLogLevelKey, std::string(name)); }

    // Logs one message of each level through the main form; returns the levels written.
    std::vector<Level> levelsWritten() {
        sink->clear();
        std::vector<Level> written;
        for (const Level level : {Level::debug, Level::info, Level::notice, Level::warning, Level::error, Level::fault}) {
            // A level counts as written if the sink grew during that one call.
            const std::size_t before = sink->entries().size();
            Category::general().log(level, [] { return std::string("message"); });
            if (sink->entries().size() > before) {
                written.push_back(level);
            }
        }
        return written;
    }

    ManualMainThread mainThread;
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory(mainThread);
    std::shared_ptr<platform::MemoryLogSink> sink = std::make_shared<platform::MemoryLogSink>();
};

// Parsing trims whitespace, including no-break and ideographic spaces, and ignores case. It
// accepts "default", "warn" and "critical" as other names for notice, warning and fault. Empty
// text, digits, inner spaces and trailing punctuation give nullopt.
TEST(AppLogLevel, ParsesTheAcceptedNamesOnly) {
    const std::vector<std::pair<std::string_view, std::optional<Level>>> cases = {
        {"debug", Level::debug},      {"info", Level::info},         {"notice", Level::notice},
        {"default", Level::notice},   {"warning", Level::warning},   {"warn", Level::warning},
        {" WARN\n", Level::warning},  {"\tError\r\n", Level::error}, {"critical", Level::fault},
        {"FAULT", Level::fault},      {"\u00a0info\u3000", Level::info},
        {"", std::nullopt},           {"3", std::nullopt},           {"verbose", std::nullopt},
        {"warn ing", std::nullopt},   {"notice.", std::nullopt},
    };
    for (const auto& [text, level] : cases) {
        EXPECT_EQ(parseLevel(text), level) << '"' << text << '"';
    }
}

TEST_F(AppLogTest, ThresholdComesFromTheLogLevelSetting) {
    const std::vector<Level> fromNotice = {Level::notice, Level::warning, Level::error, Level::fault};
    const std::vector<Level> fromWarning = {Level::warning, Level::error, Level::fault};
    const std::vector<Level> everything = {Level::debug,   Level::info,  Level::notice,
                                           Level::warning, Level::error, Level::fault};

    // With no setting stored, the threshold is notice.
    EXPECT_EQ(levelsWritten(), fromNotice) << "absent";
    // Names that do not parse, such as "" and "3", fall back to notice, just as a missing setting
    // does.
    const std::vector<std::pair<std::string_view, std::vector<Level>>> cases = {
        {" WARN\n", fromWarning},
        {"default", fromNotice},
        {"critical", {Level::fault}},
        {"", fromNotice},
        {"3", fromNotice},
        {"debug", everything},
    };
    for (const auto& [name, expected] : cases) {
        setLogLevel(name);
        EXPECT_EQ(levelsWritten(), expected) << '"' << name << '"';
    }

    // Present but not a text reads as no level.
    defaults->set(kLogLevelKey, std::int64_t{0});
    EXPECT_EQ(levelsWritten(), fromNotice) << "integer";
}

// The threshold is warning, so the notice is dropped, and the sink records the warning with the
// error type.
TEST_F(AppLogTest, WarningIsWrittenWithTheErrorType) {
    setLogLevel(" WARN\n");
    Category::playback().logMessage(Level::notice, "dropped");
    Category::playback().logMessage(Level::warning, "kept");
    EXPECT_EQ(sink->entries(),
              (std::vector<RecordedLogEntry>{{std::string(kSubsystem), "playback", LogType::error, "kept"}}));
}

// A builder runs only when its level passes the threshold. The three calls here fall below notice,
// while the merge failure passes and builds its text exactly once.
TEST_F(AppLogTest, BuilderBelowTheThresholdNeverRuns) {
    int builds = 0;
    const auto expensiveError = [&] {
        ++builds;
        return std::string("disk full");
    };
    Category::general().log(Level::info, expensiveError);
    Category::logArtworkAttachmentFailure(expensiveError);
    Category::logForStation(Level::debug, "Radio 1", expensiveError);
    EXPECT_EQ(builds, 0);
    EXPECT_TRUE(sink->entries().empty());

    Category::logMergeFailure(expensiveError);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(sink->messages(), std::vector<std::string>{"could not merge duplicate stations: disk full"});
}

TEST_F(AppLogTest, ChangedLevelAppliesAtTheNextCall) {
    // The setting is read at each call: the first message falls below notice, the second passes
    // once the level is debug, and removing the key brings back notice for the third.
    Category::stream().log(Level::debug, [] { return "first"; });
    setLogLevel("debug");
    Category::stream().log(Level::debug, [] { return "second"; });
    defaults->remove(kLogLevelKey);
    Category::stream().log(Level::debug, [] { return "third"; });

    EXPECT_EQ(sink->messages(), std::vector<std::string>{"second"});
}

// The threshold is checked first, then the sink's own type filter. A debug entry passes the
// threshold, but the sink drops it.
TEST_F(AppLogTest, TypeSwitchedOffBySinkIsDroppedAfterTheThreshold) {
    setLogLevel("debug");
    sink->disableType(LogType::debug);
    Category::metadata().log(Level::debug, [] { return "dropped by the sink"; });
    Category::metadata().log(Level::info, [] { return "kept"; });
    EXPECT_EQ(sink->messages(), std::vector<std::string>{"kept"});
}

// Message text is never used as a format string, so percent sequences reach the sink exactly as
// written.
TEST_F(AppLogTest, PercentSignsPassUnchanged) {
    const std::string title = "100% %n%s%x %{public}s";
    Category::logRecordingSaved(title, "/tmp/%n.mp3");
    Category::metadata().logMessage(Level::fault, title);
    EXPECT_EQ(sink->messages(), (std::vector<std::string>{"recording saved station=" + title + " path=/tmp/%n.mp3",
                                                          title}));
}

TEST_F(AppLogTest, CategoriesCarryTheirNames) {
    const std::vector<std::pair<const Category*, std::string_view>> cases = {
        {&Category::general(), "general"},   {&Category::playback(), "playback"},
        {&Category::stream(), "stream"},     {&Category::metadata(), "metadata"},
        {&Category::recognition(), "recognition"},
        {&Category::recording(), "recording"},
        {&Category::notifications(), "notifications"},
    };
    for (const auto& [category, name] : cases) {
        EXPECT_EQ(category->name(), name);
    }
    // Each accessor returns the same instance every time it is called.
    EXPECT_EQ(&Category::general(), &Category::general()) << "one shared instance";
}

// entry names the logging function for failure output. raise makes exactly one logging call.
struct TableRow {
    std::string_view entry;
    std::function<void()> raise;
    std::string_view category;
    LogType type;
    std::string_view text;
};

// At the debug threshold, each row must produce exactly one entry with the given category, type
// and text. Shown here: first-audio seconds keep one decimal (1.25 gives 1.2 and 12.96 gives
// 13.0), a missing ICY title prints as "-", summary fields left out print as 0, and logForStation
// writes a warning with the error type.
TEST_F(AppLogTest, EveryMessageOfTheTable) {
    setLogLevel("debug");
    const auto error = [] { return std::string("The operation couldn't be completed."); };
    const std::vector<TableRow> rows = {
        {"logReviewLinkNotOpened", [] { Category::logReviewLinkNotOpened("https://apps.example/review"); },
         "general", LogType::error,
         "neither the store link nor the browser opened https://apps.example/review"},
        {"logRecordingSaved", [] { Category::logRecordingSaved("Jazz FM", "/home/u/Rec/a.mp3"); }, "recording",
         LogType::defaultType, "recording saved station=Jazz FM path=/home/u/Rec/a.mp3"},
        {"logRecordingStarted", [] { Category::logRecordingStarted("Jazz FM", "opus"); }, "recording",
         LogType::defaultType, "recording started station=Jazz FM format=opus"},
        {"logMergedDuplicates", [] { Category::logMergedDuplicates(3); }, "general", LogType::defaultType,
         "merged 3 duplicate station(s) after sync"},
        {"logMergeFailure", [&] { Category::logMergeFailure(error); }, "general", LogType::error,
         "could not merge duplicate stations: The operation couldn't be completed."},
        {"logOnboardingFinished", [] { Category::logOnboardingFinished(OnboardingOutcome::skipped); }, "general",
         LogType::defaultType, "onboarding skipped"},
        {"logOnboardingFinished", [] { Category::logOnboardingFinished(OnboardingOutcome::completed); }, "general",
         LogType::defaultType, "onboarding completed"},
        {"logChooserAddedStations", [] { Category::logChooserAddedStations(12); }, "general", LogType::defaultType,
         "station chooser added 12 stations"},
        {"logFavoritesPlaylistFailure", [] { Category::logFavoritesPlaylistFailure("HTTPError(status: 401)"); },
         "general", LogType::error, "Apple Music favorites failed: HTTPError(status: 401)"},
        {"logFavoritesPlaylistSummary",
         [] {
             Category::logFavoritesPlaylistSummary(PlaylistChange::created,
                                                   {.added = 4, .present = 1, .notInCatalog = 2, .skipped = 0});
         },
         "general", LogType::defaultType,
         "Apple Music playlist created: added=4 present=1 notInCatalog=2 skipped=0"},
        {"logFavoritesPlaylistSummary",
         [] { Category::logFavoritesPlaylistSummary(PlaylistChange::updated, {.added = 0, .present = 9}); },
         "general", LogType::defaultType,
         "Apple Music playlist updated: added=0 present=9 notInCatalog=0 skipped=0"},
        {"logMusicScriptFailure", [] { Category::logMusicScriptFailure(-1728, "Can't get playlist."); }, "general",
         LogType::error, "Music script failed: -1728 Can't get playlist."},
        {"logUpdateFound", [] { Category::logUpdateFound("1.2.3"); }, "general", LogType::defaultType,
         "update 1.2.3 found; shown behind the listener's windows"},
        {"logReviewPromptSkipped", [] { Category::logReviewPromptSkipped("not playing"); }, "general",
         LogType::defaultType, "review prompt not requested: not playing"},
        {"logReviewPromptRequested", [] { Category::logReviewPromptRequested("1.2"); }, "general",
         LogType::defaultType, "requesting the review prompt for 1.2"},
        {"logRelaunchFailure", [&] { Category::logRelaunchFailure(error); }, "general", LogType::error,
         "could not relaunch: The operation couldn't be completed."},
        {"logStationMetadataSaveFailure", [&] { Category::logStationMetadataSaveFailure(error); }, "general",
         LogType::error, "could not save learned station metadata: The operation couldn't be completed."},
        {"logAutoResume", [] { Category::logAutoResume("Jazz FM", "network change"); }, "playback", LogType::info,
         "auto-resuming Jazz FM after network change"},
        {"logAccountStatus", [] { Category::logAccountStatus("available", "syncing"); }, "general",
         LogType::defaultType, "cloud account status=available sync=syncing"},
        {"logLogoBackfillFailure", [&] { Category::logLogoBackfillFailure(error); }, "general", LogType::error,
         "could not backfill playback-history station logos: The operation couldn't be completed."},
        {"logHistorySaveFailure", [&] { Category::logHistorySaveFailure(error); }, "general", LogType::error,
         "could not save playback history: The operation couldn't be completed."},
        {"logHistoryUpdateFailure", [&] { Category::logHistoryUpdateFailure(error); }, "general", LogType::error,
         "could not update playback history: The operation couldn't be completed."},
        {"logMirrorDiscoveryFailure", [] { Category::logMirrorDiscoveryFailure("timed out"); }, "general",
         LogType::info, "Radio Browser server discovery failed; trying cached mirrors: timed out"},
        {"logDirectoryRefreshFailure", [] { Category::logDirectoryRefreshFailure("Jazz FM", "timed out"); },
         "general", LogType::info, "could not refresh Radio Browser data for Jazz FM: timed out"},
        {"logPlaybackFailed", [] { Category::logPlaybackFailed("Jazz FM", "HTTP 404"); }, "playback",
         LogType::error, "playback failed station=Jazz FM: HTTP 404"},
        {"logFirstAudio", [] { Category::logFirstAudio(1.25, "Jazz FM"); }, "playback", LogType::defaultType,
         "first audio after 1.2s station=Jazz FM"},
        {"logFirstAudio", [] { Category::logFirstAudio(12.96, "Jazz FM"); }, "playback", LogType::defaultType,
         "first audio after 13.0s station=Jazz FM"},
        {"logPlaybackStalled", [] { Category::logPlaybackStalled("Jazz FM"); }, "playback", LogType::error,
         "playback stalled station=Jazz FM"},
        {"logICYTitle", [] { Category::logICYTitle("Jazz FM", "Miles Davis - So What"); }, "metadata",
         LogType::debug, "ICY station=Jazz FM title=Miles Davis - So What"},
        {"logICYTitle", [] { Category::logICYTitle("Jazz FM", std::nullopt); }, "metadata", LogType::debug,
         "ICY station=Jazz FM title=-"},
        {"logICYStreamName", [] { Category::logICYStreamName("Jazz FM", "JAZZ 24/7"); }, "metadata", LogType::debug,
         "ICY station=Jazz FM streamName=JAZZ 24/7"},
        {"logTimedTitle", [] { Category::logTimedTitle("Jazz FM", "So What"); }, "metadata", LogType::debug,
         "timed station=Jazz FM title=So What"},
        {"logStreamMessage", [] { Category::logStreamMessage([] { return std::string("upstream 200 conn=1"); }); },
         "stream", LogType::debug, "upstream 200 conn=1"},
        {"logForStation", [] { Category::logForStation(Level::warning, "Jazz FM", "no match"); }, "recognition",
         LogType::error, "station=Jazz FM no match"},
        {"logNotificationAuthorizationFailure", [&] { Category::logNotificationAuthorizationFailure(error); },
         "notifications", LogType::error, "authorization failed: The operation couldn't be completed."},
        {"logArtworkAttachmentFailure", [&] { Category::logArtworkAttachmentFailure(error); }, "notifications",
         LogType::debug, "could not create artwork attachment: The operation couldn't be completed."},
        {"logNotificationPostFailure", [&] { Category::logNotificationPostFailure(error); }, "notifications",
         LogType::error, "could not post: The operation couldn't be completed."},
        {"logRecordingNotificationAuthorizationFailure",
         [&] { Category::logRecordingNotificationAuthorizationFailure(error); }, "notifications", LogType::error,
         "recording notification authorization failed: The operation couldn't be completed."},
        {"logRecordingNotificationPostFailure", [&] { Category::logRecordingNotificationPostFailure(error); },
         "notifications", LogType::error,
         "could not post recording notification: The operation couldn't be completed."},
        {"logMessage", [] { Category::recording().logMessage(Level::error, "Could not start recording: busy"); },
         "recording", LogType::error, "Could not start recording: busy"},
    };
    for (const TableRow& row : rows) {
        sink->clear();
        row.raise();
        EXPECT_EQ(sink->entries(), (std::vector<RecordedLogEntry>{{std::string(kSubsystem), std::string(row.category),
                                                                   row.type, std::string(row.text)}}))
            << row.entry;
    }
}

// Five calls naming two stations give two entries. The set of stations already warned about lasts
// for the whole process, so repeated names write nothing more.
TEST_F(AppLogTest, RecognitionUnavailableIsWrittenOncePerStation) {
    // Names no other test uses: the stations already warned about are kept for the run.
    for (const char* station : {"Once FM", "Once FM", "Twice FM", "Once FM", "Twice FM"}) {
        Category::logRecognitionUnavailable(station, "no service");
    }
    const std::vector<RecordedLogEntry> entries = sink->entries();
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].message,
              "station=Once FM recognition service unavailable, recognition disabled for this session: no service");
    EXPECT_EQ(entries[0].category, "recognition");
    EXPECT_EQ(entries[0].type, LogType::error);
    EXPECT_EQ(entries[1].message.rfind("station=Twice FM ", 0), 0U);
}

TEST_F(AppLogTest, FirstAudioIgnoresTheProcessLocale) {
    setLogLevel("debug");
    // A locale with a decimal comma is tried. The test is skipped if none is installed, and
    // LC_NUMERIC is put back to "C" before the check.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (previous == nullptr) {
        previous = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    }
    if (previous == nullptr || std::string_view(std::localeconv()->decimal_point) != ",") {
        std::setlocale(LC_NUMERIC, "C");
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    Category::logFirstAudio(2.5, "X");
    std::setlocale(LC_NUMERIC, "C");
    // "2.5" rather than "2,5" shows that the seconds are formatted without regard to LC_NUMERIC.
    EXPECT_EQ(sink->messages(), std::vector<std::string>{"first audio after 2.5s station=X"});
}

TEST_F(AppLogTest, UnconfiguredWritesToStderrFromNotice) {
    // With no sink and no defaults, logging writes to stderr at the notice threshold. The line
    // format is "subsystem [category] type: message", and notice is written as "default".
    configure(nullptr, nullptr);
    std::unique_ptr<std::FILE, decltype(&std::fclose)> capture(std::tmpfile(), &std::fclose);
    ASSERT_NE(capture, nullptr);
    // Flushing before swapping the descriptor keeps earlier buffered stderr output out of the
    // capture file.
    std::fflush(stderr);
    const int savedStderr = ::dup(STDERR_FILENO);
    ::dup2(::fileno(capture.get()), STDERR_FILENO);

    Category::playback().logMessage(Level::info, "dropped");
    Category::playback().logMessage(Level::notice, "100% kept");

    // This flush pushes the message into the file before the original stderr descriptor comes
    // back.
    std::fflush(stderr);
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    std::rewind(capture.get());
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, capture.get()), nullptr);
    EXPECT_STREQ(line, "io.quorvane.Sorrelkin [playback] default: 100% kept\n");
    // Only one line may be captured, because the info message fell below the threshold.
    EXPECT_EQ(std::fgets(line, sizeof line, capture.get()), nullptr);
}

// Run under ThreadSanitizer too: logging takes no lock of its own while the setting and the
// configuration change underneath it.
TEST_F(AppLogTest, ThreadsLogWhileTheLevelAndConfigurationChange) {
    // 4 threads times 500 calls give 2000 stall messages in all.
    constexpr int kLoggers = 4;
    constexpr int kMessagesEach = 500;
    std::atomic<bool> done{false};
    std::vector<std::thread> loggers;
    for (int thread = 0; thread < kLoggers; ++thread) {
        loggers.emplace_back([thread] {
            for (int i = 0; i < kMessagesEach; ++i) {
                // Debug messages get through only while the level is debug, so they are not
                // counted.
                Category::stream().log(Level::debug, [&] { return "t" + std::to_string(thread) + " debug"; });
                Category::logPlaybackStalled("station %n");
            }
        });
    }
    // The changer flips the level between debug and warning on every pass. Every 16th pass it
    // reconfigures: pass 0 uses kSubsystem, pass 16 uses other.subsystem, and so on, alternating.
    std::thread changer([&] {
        for (int i = 0; !done; ++i) {
            setLogLevel(i % 2 ? "debug" : "warning");
            if (i % 16 == 0) {
                configure(defaults, sink, i % 32 ? "other.subsystem" : std::string(kSubsystem));
            }
        }
    });
    for (std::thread& logger : loggers) {
        logger.join();
    }
    done = true;
    changer.join();

    // Warnings pass both levels, so every one of them is written, whole.
    std::size_t stalls = 0;
    for (const RecordedLogEntry& entry : sink->entries()) {
        // Because of the reconfiguring, each entry may carry either subsystem.
        EXPECT_TRUE(entry.subsystem == kSubsystem || entry.subsystem == "other.subsystem") << entry.subsystem;
        if (entry.category == "playback") {
            EXPECT_EQ(entry.message, "playback stalled station=station %n");
            ++stalls;
        }
    }
    // Stalls are logged at warning, which passes both thresholds, so all 2000 must arrive
    // unchanged.
    EXPECT_EQ(stalls, static_cast<std::size_t>(kLoggers * kMessagesEach));
}

}  // namespace
}  // namespace tovalune::AppLog
