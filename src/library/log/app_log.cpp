/*
 * Implements the logging facility behind the header. Each call loads the current configuration
 * with one atomic acquire load and compares the level against a threshold read fresh from the user
 * defaults; only then does it build the text and hand it to the sink, which may still drop it by
 * category and type. configure() appends a new immutable configuration to a history that only
 * grows, and publishes it with a release store, so readers never take the mutex. The fixed message
 * helpers below each choose a category and level and join their parts with compose(), whose
 * LazyText builders run only once a message has passed.
 */
#include "library/log/app_log.h"

#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/logsink/stderr_log_sink.h"
#include "platform/settings/user_defaults.h"
#include "text/case.h"
#include "text/number_format.h"
#include "text/trim.h"

namespace tovalune::AppLog {

namespace detail {

// Immutable once made. defaults may be null, and then threshold() stays at notice. sink is never
// null after makeConfiguration(). subsystem goes into every entry written.
struct Configuration {
    std::shared_ptr<platform::UserDefaults> defaults;
    std::shared_ptr<platform::LogSink> sink;
    std::string subsystem;
};

}  // namespace detail

namespace {

using detail::Configuration;

// A null sink is replaced here by a stderr sink, so write() can call the sink without a check; a
// null defaults is kept as it is and handled in threshold().
std::unique_ptr<const Configuration> makeConfiguration(std::shared_ptr<platform::UserDefaults> defaults,
                                                       std::shared_ptr<platform::LogSink> sink,
                                                       std::string subsystem) {
    if (!sink) {
        sink = std::make_shared<platform::StderrLogSink>();
    }
    return std::make_unique<const Configuration>(
        Configuration{std::move(defaults), std::move(sink), std::move(subsystem)});
}

// What logging does before start-up configures it. Never destroyed, like the history below:
// threads and static destructors may still log while the process exits.
const Configuration& unconfigured() {
    // The function-local static is initialised once, and C++ makes that initialisation
    // thread-safe; the released pointer is never deleted, so the returned reference stays valid
    // during static destruction.
    static const Configuration* const configuration =
        makeConfiguration(nullptr, nullptr, std::string(kDefaultSubsystem)).release();
    return *configuration;
}

// Every configuration ever made stays alive until the process ends, so a logging thread
// that read the pointer just before a configure() never uses a freed one. That is what
// keeps the hot path down to one atomic load, with no lock and no reference count.
// Start-up configures once; only tests configure more often.
struct ConfigurationHistory {
    // Guards only the appends to `all` in configure(); readers go through `current` alone.
    std::mutex mutex;
    // Owns every configuration. Entries are only appended, never removed, so any pointer ever
    // loaded from `current` stays valid.
    std::vector<std::unique_ptr<const Configuration>> all;
    // Null until the first configure(); currentConfiguration() falls back to unconfigured() while
    // it is null.
    std::atomic<const Configuration*> current{nullptr};
};

ConfigurationHistory& history() {
    // Made on first use from whichever thread logs or configures first; the released object is
    // never deleted.
    static ConfigurationHistory* const history = std::make_unique<ConfigurationHistory>().release();
    return *history;
}

// Falls back to notice at each step that fails: no defaults, no stored value, or a name parseLevel
// rejects. Example: a stored " Warn\n" trims and lower-cases to "warn" and gives warning, while
// "verbose" gives notice.
Level threshold(const Configuration& configuration) {
    if (!configuration.defaults) {
        return Level::notice;
    }
    // Read again at every call so a change applies at once.
    const std::optional<std::string> name = configuration.defaults->stringValue(kLogLevelKey);
    if (!name) {
        return Level::notice;
    }
    return parseLevel(*name).value_or(Level::notice);
}

// There is one overload per part type compose() accepts; the LazyText one runs its builder, if it
// has one, and appends straight into `out` with no temporary string.
void append(std::string& out, std::string_view text) { out += text; }
void append(std::string& out, const char* text) { out += text; }
void append(std::string& out, const std::string& text) { out += text; }
void append(std::string& out, const LazyText& text) { text.appendTo(out); }

// Joins the parts left to right with a fold expression. Numbers must already be text, which is why
// the helpers call formatInteger and formatFixed inside their builders.
template <class... Parts>
std::string compose(const Parts&... parts) {
    std::string text;
    (append(text, parts), ...);
    return text;
}

}  // namespace

namespace detail {

const Configuration& currentConfiguration() {
    // The acquire load pairs with the release store in configure(), so a thread that sees the new
    // pointer also sees the fully built configuration.
    if (const Configuration* configuration = history().current.load(std::memory_order_acquire)) {
        return *configuration;
    }
    return unconfigured();
}

bool passes(const Configuration& configuration, Level level) {
    // Compares enumerator positions, so declaration order (debug < info < notice < warning < error
    // < fault) is the ranking, and a level equal to the threshold passes. Example: with threshold
    // warning, warning, error and fault pass, while notice does not.
    return static_cast<int>(level) >= static_cast<int>(threshold(configuration));
}

// A second filter after the threshold check: the sink can still drop the entry by category and
// type, after the message has already been built.
void write(const Configuration& configuration, std::string_view category, Level level, std::string_view message) {
    const platform::LogType type = logType(level);
    if (!configuration.sink->isEnabled(category, type)) {
        return;
    }
    configuration.sink->write({configuration.subsystem, category, type, message});
}

}  // namespace detail

std::optional<Level> parseLevel(std::string_view text) {
    struct Name {
        std::string_view text;
        Level level;
    };
    // Two synonyms map to notice and two to warning, and "critical" maps to fault. The table is
    // scanned in order and the first exact match wins.
    static constexpr std::array kNames{
        Name{"debug", Level::debug},       Name{"info", Level::info},       Name{"notice", Level::notice},
        Name{"default", Level::notice},    Name{"warning", Level::warning}, Name{"warn", Level::warning},
        Name{"error", Level::error},       Name{"critical", Level::fault},  Name{"fault", Level::fault},
    };
    // Normalised once so each comparison is exact against the lower-case table; an empty or
    // whitespace-only text matches nothing and gives none.
    const std::string normalized = text::lowercased(text::trimWhitespaceAndNewlines(text));
    for (const Name& name : kNames) {
        if (normalized == name.text) {
            return name.level;
        }
    }
    return std::nullopt;
}

platform::LogType logType(Level level) {
    // Every enumerator has a case; the return after the switch only serves a value outside the
    // enum.
    switch (level) {
        case Level::debug: return platform::LogType::debug;
        case Level::info: return platform::LogType::info;
        case Level::notice: return platform::LogType::defaultType;
        case Level::warning: return platform::LogType::error;
        case Level::error: return platform::LogType::error;
        case Level::fault: return platform::LogType::fault;
    }
    return platform::LogType::defaultType;
}

void configure(std::shared_ptr<platform::UserDefaults> defaults, std::shared_ptr<platform::LogSink> sink,
               std::string subsystem) {
    ConfigurationHistory& configurations = history();
    // The lock serialises concurrent configure() calls on the vector; the pointer is published
    // only after push_back, so `current` never points at an object the history does not yet own.
    const std::lock_guard lock(configurations.mutex);
    configurations.all.push_back(makeConfiguration(std::move(defaults), std::move(sink), std::move(subsystem)));
    // This points at the configuration itself, not at the unique_ptr, so a later reallocation of
    // the vector moves no configuration and earlier pointers stay valid.
    configurations.current.store(configurations.all.back().get(), std::memory_order_release);
}

// Categories

const Category& Category::general() {
    // Each category is a function-local static made on first use; name_ views a string literal, so
    // the view never dangles.
    static const Category category("general");
    return category;
}
const Category& Category::playback() {
    static const Category category("playback");
    return category;
}
const Category& Category::stream() {
    static const Category category("stream");
    return category;
}
const Category& Category::metadata() {
    static const Category category("metadata");
    return category;
}
const Category& Category::recognition() {
    static const Category category("recognition");
    return category;
}
const Category& Category::recording() {
    static const Category category("recording");
    return category;
}
const Category& Category::notifications() {
    static const Category category("notifications");
    return category;
}

// Reads the configuration afresh, so the answer can differ from what a later log() call sees.
bool Category::passes(Level level) const { return detail::passes(detail::currentConfiguration(), level); }

void Category::logMessage(Level level, std::string_view text) const {
    // Loads the configuration once and uses the same one for both the check and the write, so a
    // concurrent configure() cannot split them.
    const detail::Configuration& configuration = detail::currentConfiguration();
    if (detail::passes(configuration, level)) {
        detail::write(configuration, name_, level, text);
    }
}

// general

void Category::logReviewLinkNotOpened(const LazyText& reviewPageAddress) {
    // The lambda captures by reference and runs inside log() during this call, so the LazyText
    // arguments it reads are still alive.
    general().log(Level::warning,
                  [&] { return compose("neither the store link nor the browser opened ", reviewPageAddress); });
}

void Category::logMergedDuplicates(std::int64_t stationCount) {
    general().log(Level::notice, [&] {
        // formatInteger runs inside the builder, so below the threshold no number is formatted.
        return compose("merged ", text::formatInteger(stationCount), " duplicate station(s) after sync");
    });
}

void Category::logMergeFailure(const LazyText& error) {
    general().log(Level::error, [&] { return compose("could not merge duplicate stations: ", error); });
}

void Category::logOnboardingFinished(OnboardingOutcome outcome) {
    general().log(Level::notice, [&] {
        // Any outcome other than skipped prints "completed".
        return compose("onboarding ", outcome == OnboardingOutcome::skipped ? "skipped" : "completed");
    });
}

void Category::logChooserAddedStations(std::int64_t stationCount) {
    general().log(Level::notice, [&] {
        return compose("station chooser added ", text::formatInteger(stationCount), " stations");
    });
}

void Category::logFavoritesPlaylistFailure(const LazyText& fullErrorDescription) {
    general().log(Level::error, [&] { return compose("Apple Music favorites failed: ", fullErrorDescription); });
}

void Category::logFavoritesPlaylistSummary(PlaylistChange change, const PlaylistSummaryCounts& counts) {
    general().log(Level::notice, [&] {
        // Any change other than created prints "updated"; the four counts follow as key=value
        // pairs in a fixed order.
        return compose("Apple Music playlist ", change == PlaylistChange::created ? "created" : "updated",
                       ": added=", text::formatInteger(counts.added), " present=", text::formatInteger(counts.present),
                       " notInCatalog=", text::formatInteger(counts.notInCatalog),
                       " skipped=", text::formatInteger(counts.skipped));
    });
}

void Category::logMusicScriptFailure(std::int64_t errorNumber, const LazyText& errorMessage) {
    general().log(Level::error, [&] {
        return compose("Music script failed: ", text::formatInteger(errorNumber), " ", errorMessage);
    });
}

void Category::logUpdateFound(const LazyText& version) {
    general().log(Level::notice,
                  [&] { return compose("update ", version, " found; shown behind the listener's windows"); });
}

void Category::logReviewPromptSkipped(const LazyText& reason) {
    general().log(Level::notice, [&] { return compose("review prompt not requested: ", reason); });
}

void Category::logReviewPromptRequested(const LazyText& version) {
    general().log(Level::notice, [&] { return compose("requesting the review prompt for ", version); });
}

void Category::logRelaunchFailure(const LazyText& error) {
    general().log(Level::error, [&] { return compose("could not relaunch: ", error); });
}

void Category::logStationMetadataSaveFailure(const LazyText& error) {
    general().log(Level::error, [&] { return compose("could not save learned station metadata: ", error); });
}

void Category::logAccountStatus(const LazyText& accountStatusName, const LazyText& syncStateName) {
    general().log(Level::notice,
                  [&] { return compose("cloud account status=", accountStatusName, " sync=", syncStateName); });
}

void Category::logLogoBackfillFailure(const LazyText& error) {
    general().log(Level::error,
                  [&] { return compose("could not backfill playback-history station logos: ", error); });
}

void Category::logHistorySaveFailure(const LazyText& error) {
    general().log(Level::error, [&] { return compose("could not save playback history: ", error); });
}

void Category::logHistoryUpdateFailure(const LazyText& error) {
    general().log(Level::error, [&] { return compose("could not update playback history: ", error); });
}

void Category::logMirrorDiscoveryFailure(const LazyText& error) {
    // This and the next two helpers log at info, below the default notice threshold, so they are
    // dropped unless the setting lowers the threshold.
    general().log(Level::info,
                  [&] { return compose("Radio Browser server discovery failed; trying cached mirrors: ", error); });
}

void Category::logMirrorRequestFailure(const LazyText& mirrorHost, const LazyText& error) {
    general().log(Level::info,
                  [&] { return compose("Radio Browser request failed through ", mirrorHost, ": ", error); });
}

void Category::logDirectoryRefreshFailure(const LazyText& station, const LazyText& error) {
    general().log(Level::info,
                  [&] { return compose("could not refresh Radio Browser data for ", station, ": ", error); });
}

// recording

void Category::logRecordingSaved(const LazyText& station, const LazyText& path) {
    // The recording helpers use the recording category at notice, so they show under the default
    // threshold.
    recording().log(Level::notice, [&] { return compose("recording saved station=", station, " path=", path); });
}

void Category::logRecordingStarted(const LazyText& station, const LazyText& format) {
    recording().log(Level::notice,
                    [&] { return compose("recording started station=", station, " format=", format); });
}

// playback

void Category::logAutoResume(const LazyText& station, const LazyText& reason) {
    // Auto-resume is info and so is hidden at the default threshold, while a failure is error and
    // a stall is warning.
    playback().log(Level::info, [&] { return compose("auto-resuming ", station, " after ", reason); });
}

void Category::logPlaybackFailed(const LazyText& station, const LazyText& failure) {
    playback().log(Level::error, [&] { return compose("playback failed station=", station, ": ", failure); });
}

void Category::logFirstAudio(double seconds, const LazyText& station) {
    playback().log(Level::notice, [&] {
        // The seconds are printed with one decimal: for example, 2.345 is written as "2.3s".
        return compose("first audio after ", text::formatFixed(seconds, 1), "s station=", station);
    });
}

void Category::logPlaybackStalled(const LazyText& station) {
    playback().log(Level::warning, [&] { return compose("playback stalled station=", station); });
}

// metadata

void Category::logICYTitle(const LazyText& station, std::optional<std::string_view> title) {
    // value_or yields a string_view whether or not a title is present, which matches the
    // string_view overload of append.
    metadata().log(Level::debug,
                   [&] { return compose("ICY station=", station, " title=", title.value_or("-")); });
}

void Category::logICYStreamName(const LazyText& station, const LazyText& streamName) {
    // The metadata helpers log at debug, so they appear only when the setting is "debug".
    metadata().log(Level::debug, [&] { return compose("ICY station=", station, " streamName=", streamName); });
}

void Category::logTimedTitle(const LazyText& station, const LazyText& title) {
    metadata().log(Level::debug, [&] { return compose("timed station=", station, " title=", title); });
}

// stream

void Category::logStreamMessage(const LazyText& text) {
    // Wraps the LazyText in a builder so it is resolved only after the threshold check; compose
    // copies it into an owned string for write().
    stream().log(Level::debug, [&] { return compose(text); });
}

// recognition

void Category::logForStation(Level level, const LazyText& station, const LazyText& text) {
    // The caller's level goes straight to the same threshold check, so the category is fixed but
    // the level is not.
    recognition().log(level, [&] { return compose("station=", station, " ", text); });
}

void Category::logRecognitionUnavailable(const std::string& station, const LazyText& reason) {
    // This set is shared by all threads and guarded by the mutex. A station is recorded even when
    // the warning does not pass the threshold, so it is never attempted again for that name.
    static std::mutex mutex;
    static std::set<std::string> warnedStations;
    {
        const std::lock_guard lock(mutex);
        // insert() returns false in .second for a name already present, which ends a repeated call
        // here.
        if (!warnedStations.insert(station).second) {
            return;
        }
    }
    // The lock is released before logging, so the sink is never called while this mutex is held;
    // the station string converts to LazyText as existing text and the lambda as a builder.
    logForStation(Level::warning, station, [&] {
        return compose("recognition service unavailable, recognition disabled for this session: ", reason);
    });
}

// notifications

void Category::logNotificationAuthorizationFailure(const LazyText& error) {
    notifications().log(Level::error, [&] { return compose("authorization failed: ", error); });
}

void Category::logArtworkAttachmentFailure(const LazyText& error) {
    // Artwork attachment failures are debug; the other notification failures are error.
    notifications().log(Level::debug, [&] { return compose("could not create artwork attachment: ", error); });
}

void Category::logNotificationPostFailure(const LazyText& error) {
    notifications().log(Level::error, [&] { return compose("could not post: ", error); });
}

void Category::logRecordingNotificationAuthorizationFailure(const LazyText& error) {
    notifications().log(Level::error,
                        [&] { return compose("recording notification authorization failed: ", error); });
}

void Category::logRecordingNotificationPostFailure(const LazyText& error) {
    notifications().log(Level::error, [&] { return compose("could not post recording notification: ", error); });
}

}  // namespace tovalune::AppLog
