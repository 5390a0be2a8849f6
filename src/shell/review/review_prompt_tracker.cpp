/*
 * Counts listening time per calendar day and stores it, along with the version and prompt-request
 * dates, in the user defaults; it also builds ReviewPromptPolicy::State from them. setPlaying
 * opens and closes a playing interval in playingSince_. flushListeningTime cuts that interval at
 * the midnights of calendar_ and passes each piece to addListening. addListening keeps a running
 * total for a single day key and raises the day count when that total first reaches
 * kListeningDaySeconds. state() flushes before it reads, so the count includes the interval still
 * running.
 */
#include "shell/review/review_prompt_tracker.h"

#include <QDateTime>

#include "platform/settings/user_defaults.h"

namespace tovalune {

namespace {

// Works at millisecond precision, so any sub-millisecond part is dropped before the calendar date
// is taken.
QDateTime inZone(ReviewPromptTracker::Date date, const QTimeZone& zone)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(milliseconds.count(), zone);
}

// Epoch milliseconds are absolute, so the zone attached to dateTime does not change the result.
ReviewPromptTracker::Date fromQt(const QDateTime& dateTime)
{
    return ReviewPromptTracker::Date(std::chrono::milliseconds(dateTime.toMSecsSinceEpoch()));
}

} // namespace

ReviewPromptTracker::ReviewPromptTracker(std::shared_ptr<platform::UserDefaults> defaults, QTimeZone calendar,
                                         const WallClock& clock)
    : defaults_(std::move(defaults)), calendar_(std::move(calendar)), clock_(clock)
{
}

void ReviewPromptTracker::noteVersion(const std::string& version)
{
    // Because of this check, relaunching the same version keeps its first-seen time instead of
    // moving it forward.
    if (defaults_->stringValue(kVersionFirstSeenVersionKey) == version)
        return;
    defaults_->set(kVersionFirstSeenVersionKey, version);
    defaults_->set(kVersionFirstSeenAtKey, clock_.now());
}

void ReviewPromptTracker::flushListeningTime(platform::SettingsWrite write)
{
    if (!playingSince_)
        return;
    Date start = *playingSince_;
    const Date end = clock_.now();
    // Moving the start to end before crediting means the next flush begins where this one stops,
    // so no second is credited twice.
    playingSince_ = end;
    while (start < end) {
        const QDate day = inZone(start, calendar_).date();
        // Example: an interval from 23:50 to 00:20 the next day is split into two pieces, 600 s
        // for the first day and 1200 s for the next. If the date or the start of the next day is
        // invalid, the rest is credited as one piece.
        const QDateTime nextDay = day.isValid() ? day.addDays(1).startOfDay(calendar_) : QDateTime();
        const Date dayEnd = nextDay.isValid() ? fromQt(nextDay) : end;
        // A day end that does not move forward would never finish the loop.
        const Date pieceEnd = dayEnd > start ? std::min(dayEnd, end) : end;
        // The piece's start is passed as the day, and the whole piece lies within that day.
        addListening(start, std::chrono::duration<double>(pieceEnd - start).count(), write);
        start = pieceEnd;
    }
}

// When the wall clock has gone back behind playingSince_, the early return is skipped; the flush
// then credits nothing and restarts the interval at the new now.
void ReviewPromptTracker::setPlaying(bool isPlaying)
{
    // The time since playingSince is credited as one piece later: the total is the same.
    if (isPlaying && playingSince_ && clock_.now() - *playingSince_ < kPlayingWriteInterval
        && clock_.now() >= *playingSince_)
        return;
    // Only the minute of playback since the last write is at stake while it goes on.
    flushListeningTime(isPlaying ? platform::SettingsWrite::inBackground : platform::SettingsWrite::now);
    if (isPlaying)
        playingSince_ = clock_.now();
    else
        playingSince_.reset();
}

void ReviewPromptTracker::addListening(Date day, double seconds, platform::SettingsWrite write)
{
    // A flush with no elapsed time, or with a clock that went backwards, writes nothing.
    if (seconds <= 0)
        return;
    const std::string key = dayKey(day);
    // Only one day is kept. A piece for another day key starts from zero and replaces the stored
    // day. Example: 1000 s stored plus a 300 s piece gives 1300, which crosses 1200, so one day is
    // counted; a later piece on the same day starts from 1300 and counts nothing more.
    const double previous =
        defaults_->stringValue(kCurrentDayKey) == key ? defaults_->doubleValue(kCurrentDaySecondsKey).value_or(0) : 0;
    defaults_->set(kCurrentDayKey, key, write);
    defaults_->set(kCurrentDaySecondsKey, previous + seconds, write);
    if (previous < kListeningDaySeconds && previous + seconds >= kListeningDaySeconds)
        defaults_->set(kListeningDaysKey, defaults_->integerValue(kListeningDaysKey).value_or(0) + 1, write);
}

std::string ReviewPromptTracker::dayKey(Date date) const
{
    const QDate day = inZone(date, calendar_).date();
    // Every unconvertible date gets this same key, so such pieces share one running total.
    if (!day.isValid())
        return "0-0-0";
    return std::to_string(day.year()) + "-" + std::to_string(day.month()) + "-" + std::to_string(day.day());
}

ReviewPromptPolicy::State ReviewPromptTracker::state(const std::string& version)
{
    flushListeningTime();
    ReviewPromptPolicy::State state;
    state.listeningDays = defaults_->integerValue(kListeningDaysKey).value_or(0);
    // A first-seen time stored for another version is not used; versionFirstSeenAt stays empty
    // until noteVersion has run for this version.
    if (defaults_->stringValue(kVersionFirstSeenVersionKey) == version)
        state.versionFirstSeenAt = defaults_->dateValue(kVersionFirstSeenAtKey);
    state.lastRequestedAt = defaults_->dateValue(kLastRequestedAtKey);
    state.lastRequestedVersion = defaults_->stringValue(kLastRequestedVersionKey);
    return state;
}

void ReviewPromptTracker::recordRequest(const std::string& version)
{
    defaults_->set(kLastRequestedAtKey, clock_.now());
    defaults_->set(kLastRequestedVersionKey, version);
}

} // namespace tovalune
