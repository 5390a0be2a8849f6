/*
 * Writes the player's title lines to the playback log category at notice level. Station titles go
 * through the pacer, and a line it holds back is written later by a delayed main-thread task.
 * Other lines, and end(), first write any held line, so the log stays in order.
 * isHeldLineScheduled_ keeps writeStationTitle from arming a second timer while one is pending.
 */
#include "playback/player/paced_title_log.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "library/log/app_log.h"

namespace tovalune {

namespace {

constexpr AppLog::Level kLevel = AppLog::Level::notice;

} // namespace

PacedTitleLog::PacedTitleLog(MainThread& mainThread) : mainThread_(mainThread) {}

bool PacedTitleLog::isEnabled()
{
    return AppLog::Category::playback().passes(kLevel);
}

void PacedTitleLog::writeStationTitle(std::string line)
{
    // The pacer is given the main thread's current time; an empty result means it kept the line
    // back, so a timer is armed, unless one is already pending.
    if (const auto ready = pacer_.pace(std::move(line), mainThread_.clock().now()))
        emit(*ready);
    else if (!isHeldLineScheduled_)
        scheduleHeldLine();
}

void PacedTitleLog::write(std::string line)
{
    // The held station title goes first, so it does not appear after this later line.
    writeHeldLine();
    emit(line);
}

void PacedTitleLog::end()
{
    writeHeldLine();
    // Reset only after the flush, so the next station's first title is not paced against this
    // station's last one.
    pacer_.reset();
}

void PacedTitleLog::emit(const std::string& line)
{
    AppLog::Category::playback().logMessage(kLevel, line);
}

void PacedTitleLog::writeHeldLine()
{
    // Cancelled before taking the line, so the pending timer cannot fire after the held line has
    // been written here.
    heldLineTimer_.cancel();
    isHeldLineScheduled_ = false;
    if (const auto held = pacer_.takeHeld(mainThread_.clock().now()))
        emit(*held);
}

void PacedTitleLog::writeDueLine()
{
    isHeldLineScheduled_ = false;
    // If the pacer releases nothing yet still reports a due time, a new timer is armed for that
    // time.
    if (const auto due = pacer_.takeDue(mainThread_.clock().now()))
        emit(*due);
    else if (pacer_.heldLineDueAt())
        scheduleHeldLine();
}

void PacedTitleLog::scheduleHeldLine()
{
    const auto dueAt = pacer_.heldLineDueAt();
    if (!dueAt)
        return;
    // Rounded up, so the timer does not fire before the line is due.
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(*dueAt - mainThread_.clock().now());
    // A due time already past gives a negative delay, clamped to zero so the task runs at once;
    // with 0.3 ms left, the delay becomes 1 ms.
    heldLineTimer_ = mainThread_.postDelayed(std::max(delay, std::chrono::milliseconds(0)), [this] { writeDueLine(); });
    isHeldLineScheduled_ = true;
}

} // namespace tovalune
