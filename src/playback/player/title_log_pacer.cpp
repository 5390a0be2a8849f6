/*
 * Keeps title lines at least kInterval apart. pace writes a line at once when the interval has
 * passed, and otherwise holds it, replacing and counting any line already held. The caller drains
 * the held line with takeDue once heldLineDueAt has passed, or with takeHeld at any time. Every
 * path out goes through written, which stamps the time and reports the count of replaced lines.
 */
#include "playback/player/title_log_pacer.h"

#include <utility>

namespace tovalune {

std::optional<std::string> TitleLogPacer::pace(std::string line, Time now)
{
    if (!lastWrittenAt_ || now - *lastWrittenAt_ >= kInterval) {
        // A held line that nobody took is dropped in favour of this newer one and counted as not
        // logged.
        if (held_) {
            held_.reset();
            ++notWritten_;
        }
        return written(std::move(line), now);
    }
    if (held_)
        ++notWritten_;
    held_ = std::move(line);
    return std::nullopt;
}

std::optional<std::string> TitleLogPacer::takeDue(Time now)
{
    const std::optional<Time> dueAt = heldLineDueAt();
    if (!dueAt || now < *dueAt)
        return std::nullopt;
    return takeHeld(now);
}

std::optional<std::string> TitleLogPacer::takeHeld(Time now)
{
    if (!held_)
        return std::nullopt;
    return written(*std::exchange(held_, std::nullopt), now);
}

std::optional<TitleLogPacer::Time> TitleLogPacer::heldLineDueAt() const
{
    // A line is held only after one was written, so without a held line there is no due time.
    if (!held_ || !lastWrittenAt_)
        return std::nullopt;
    return *lastWrittenAt_ + kInterval;
}

void TitleLogPacer::reset()
{
    *this = TitleLogPacer();
}

std::string TitleLogPacer::written(std::string line, Time now)
{
    lastWrittenAt_ = now;
    // The counter is cleared as it is read, so only the next written line carries the note. For
    // example, 38 gives " (38 titles not logged)" and 1 gives " (1 title not logged)".
    if (const std::int64_t count = std::exchange(notWritten_, 0); count > 0)
        line += " (" + std::to_string(count) + (count == 1 ? " title" : " titles") + " not logged)";
    return line;
}

} // namespace tovalune
