#pragma once

// Counts the days on which the user listened at least 20 minutes, and remembers when each
// version was first launched and when the rating prompt was last requested, all in the
// standard settings. Listening time is cut into calendar days of the given time zone (so a
// day with a clock change has 23 or 25 hours); only one day is added up at a time. Main
// thread only, used by the status bar's controller.

#include <QTimeZone>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "concurrency/clock.h"
#include "platform/settings/settings_write.h"
#include "shell/review/review_prompt_policy.h"

namespace tovalune::platform {
class UserDefaults;
}

namespace tovalune {

class ReviewPromptTracker {
public:
    using Date = std::chrono::system_clock::time_point;

    static constexpr std::string_view kVersionFirstSeenVersionKey = "ReviewPromptVersionFirstSeenVersion";
    static constexpr std::string_view kVersionFirstSeenAtKey = "ReviewPromptVersionFirstSeenAt";
    static constexpr std::string_view kListeningDaysKey = "ReviewPromptListeningDays";
    static constexpr std::string_view kCurrentDayKey = "ReviewPromptCurrentDay";
    static constexpr std::string_view kCurrentDaySecondsKey = "ReviewPromptCurrentDaySeconds";
    static constexpr std::string_view kLastRequestedAtKey = "ReviewPromptLastRequestedAt";
    static constexpr std::string_view kLastRequestedVersionKey = "ReviewPromptLastRequestedVersion";
    // Listening on a day counts once it reaches this.
    static constexpr double kListeningDaySeconds = 1'200;
    // While playback goes on, listening time is written at most this often: a title
    // change every few seconds must not rewrite the settings file each time.
    static constexpr std::chrono::seconds kPlayingWriteInterval{60};

    // `clock` must outlive the tracker.
    ReviewPromptTracker(std::shared_ptr<platform::UserDefaults> defaults, QTimeZone calendar, const WallClock& clock);

    // Records the first launch of `version` unless it is the version recorded already.
    void noteVersion(const std::string& version);
    // Credits the listening time since playingSince, day by day.
    void flushListeningTime(platform::SettingsWrite write = platform::SettingsWrite::now);
    // Flushes, then counts from now while something plays and not at all otherwise. While
    // playback goes on it flushes only once kPlayingWriteInterval has passed since the
    // last flush, and lets the settings write that in the background; stopping always
    // flushes and writes at once.
    void setPlaying(bool isPlaying);
    void addListening(Date day, double seconds, platform::SettingsWrite write = platform::SettingsWrite::now);
    // "2025-3-7" for 7 March 2025 in the tracker's time zone.
    std::string dayKey(Date date) const;
    // Flushes first.
    ReviewPromptPolicy::State state(const std::string& version);
    void recordRequest(const std::string& version);

    const std::optional<Date>& playingSince() const { return playingSince_; }

private:
    const std::shared_ptr<platform::UserDefaults> defaults_;
    const QTimeZone calendar_;
    const WallClock& clock_;
    std::optional<Date> playingSince_;
};

} // namespace tovalune
