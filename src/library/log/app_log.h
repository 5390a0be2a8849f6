#pragma once

// The program's one logging facility. Seven fixed categories, six levels, and a threshold
// read from the "LogLevel" setting at every call: a message below it is never built.
// Callable from any thread; the hot path takes no lock of its own.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "library/log/lazy_text.h"
#include "platform/logsink/log_sink.h"

namespace tovalune::platform {
class UserDefaults;
}

namespace tovalune::AppLog {

enum class Level { debug, info, notice, warning, error, fault };

// The setting that holds the threshold's level name.
inline constexpr std::string_view kLogLevelKey = "LogLevel";
inline constexpr std::string_view kDefaultSubsystem = "io.quorvane.Sorrelkin";

// Trims white space and line breaks, lower-cases, and accepts "debug", "info", "notice",
// "default", "warning", "warn", "error", "critical" and "fault"; anything else gives none.
std::optional<Level> parseLevel(std::string_view text);

// The entry type a level is written with; warning and error share the error type.
platform::LogType logType(Level level);

// Sets where the threshold is read and where entries go. Meant for start-up; safe to call
// while other threads log. A null `defaults` reads no threshold (notice); a null `sink`
// writes to stderr. Before the first call, entries go to stderr with the notice threshold.
// Each call keeps its defaults and sink alive until the process ends.
void configure(std::shared_ptr<platform::UserDefaults> defaults, std::shared_ptr<platform::LogSink> sink,
               std::string subsystem = std::string(kDefaultSubsystem));

// How the welcome window was left.
enum class OnboardingOutcome { skipped, completed };

// Whether the favourites playlist was new or already there.
enum class PlaylistChange { created, updated };

struct PlaylistSummaryCounts {
    std::int64_t added = 0;
    std::int64_t present = 0;
    std::int64_t notInCatalog = 0;
    std::int64_t skipped = 0;
};

namespace detail {
struct Configuration;
// The configuration one call uses throughout; valid for the life of the process.
const Configuration& currentConfiguration();
bool passes(const Configuration& configuration, Level level);
void write(const Configuration& configuration, std::string_view category, Level level, std::string_view message);
}  // namespace detail

class Category {
public:
    static const Category& general();
    static const Category& playback();
    static const Category& stream();
    static const Category& metadata();
    static const Category& recognition();
    static const Category& recording();
    static const Category& notifications();

    std::string_view name() const { return name_; }

    // Whether a message of this level would pass the threshold now.
    bool passes(Level level) const;

    // The main form: `build` returns the message text and runs at most once, only when the
    // message passes the threshold.
    template <class Builder>
        requires std::invocable<Builder&> &&
                 std::convertible_to<std::invoke_result_t<Builder&>, std::string_view>
    void log(Level level, Builder&& build) const {
        const detail::Configuration& configuration = detail::currentConfiguration();
        if (!detail::passes(configuration, level)) {
            return;
        }
        detail::write(configuration, name_, level, std::invoke(build));
    }

    // For a text that exists anyway.
    void logMessage(Level level, std::string_view text) const;

    // The system's messages. Each applies its own level and category; every text argument
    // may be a builder, which runs only when the message passes.

    // general
    static void logReviewLinkNotOpened(const LazyText& reviewPageAddress);
    static void logMergedDuplicates(std::int64_t stationCount);
    static void logMergeFailure(const LazyText& error);
    static void logOnboardingFinished(OnboardingOutcome outcome);
    static void logChooserAddedStations(std::int64_t stationCount);
    static void logFavoritesPlaylistFailure(const LazyText& fullErrorDescription);
    static void logFavoritesPlaylistSummary(PlaylistChange change, const PlaylistSummaryCounts& counts);
    static void logMusicScriptFailure(std::int64_t errorNumber, const LazyText& errorMessage);
    static void logUpdateFound(const LazyText& version);
    static void logReviewPromptSkipped(const LazyText& reason);
    static void logReviewPromptRequested(const LazyText& version);
    static void logRelaunchFailure(const LazyText& error);
    static void logStationMetadataSaveFailure(const LazyText& error);
    static void logAccountStatus(const LazyText& accountStatusName, const LazyText& syncStateName);
    static void logLogoBackfillFailure(const LazyText& error);
    static void logHistorySaveFailure(const LazyText& error);
    static void logHistoryUpdateFailure(const LazyText& error);
    static void logMirrorDiscoveryFailure(const LazyText& error);
    static void logMirrorRequestFailure(const LazyText& mirrorHost, const LazyText& error);
    static void logDirectoryRefreshFailure(const LazyText& station, const LazyText& error);

    // recording
    static void logRecordingSaved(const LazyText& station, const LazyText& path);
    // `format` is "mp3", "aac", "ts", "mp4", "opus" or "ogg".
    static void logRecordingStarted(const LazyText& station, const LazyText& format);

    // playback
    static void logAutoResume(const LazyText& station, const LazyText& reason);
    static void logPlaybackFailed(const LazyText& station, const LazyText& failure);
    static void logFirstAudio(double seconds, const LazyText& station);
    static void logPlaybackStalled(const LazyText& station);

    // metadata
    // A missing title is written as "-".
    static void logICYTitle(const LazyText& station, std::optional<std::string_view> title);
    static void logICYStreamName(const LazyText& station, const LazyText& streamName);
    static void logTimedTitle(const LazyText& station, const LazyText& title);

    // stream
    static void logStreamMessage(const LazyText& text);

    // recognition: the recogniser picks the level (debug, warning or error).
    static void logForStation(Level level, const LazyText& station, const LazyText& text);
    // A warning that recognition cannot run, written once per station name for the whole run:
    // every new recogniser of a station would repeat it.
    static void logRecognitionUnavailable(const std::string& station, const LazyText& reason);

    // notifications
    static void logNotificationAuthorizationFailure(const LazyText& error);
    static void logArtworkAttachmentFailure(const LazyText& error);
    static void logNotificationPostFailure(const LazyText& error);
    static void logRecordingNotificationAuthorizationFailure(const LazyText& error);
    static void logRecordingNotificationPostFailure(const LazyText& error);

private:
    explicit Category(std::string_view name) : name_(name) {}

    std::string_view name_;
};

}  // namespace tovalune::AppLog
