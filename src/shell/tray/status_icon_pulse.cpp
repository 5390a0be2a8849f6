/*
 * Animates the status item's resting icon by setting its image again with a new opacity on each
 * repeating main-thread frame. start and cancel bracket those frames, and startedAt_ anchors the
 * elapsed time that each frame turns into an opacity through opacityAt.
 */
#include "shell/tray/status_icon_pulse.h"

#include <cmath>
#include <numbers>

namespace tovalune {

double StatusIconPulse::opacityAt(std::chrono::nanoseconds sinceStart)
{
    const double phase = std::chrono::duration<double>(sinceStart) / std::chrono::duration<double>(kPeriod);
    // At 0.45 s the phase is 0.25 and the cosine is 0, so the opacity is 0.825; the result always
    // stays between 0.65 and 1.0.
    return 1.0 - 0.175 * (1.0 - std::cos(2.0 * std::numbers::pi * phase));
}

StatusIconPulse::StatusIconPulse(MainThread& mainThread, platform::StatusItem& item)
    : mainThread_(mainThread), item_(item)
{
}

void StatusIconPulse::start(const std::string& description)
{
    description_ = description;
    // A repeated start only swaps the description. The frames and startedAt_ are kept, so the icon
    // does not jump back to full opacity.
    if (isRunning_) {
        item_.setImage(platform::StatusItemImage{{}, description_, opacity_});
        return;
    }
    opacity_ = 1.0;
    item_.setImage(platform::StatusItemImage{{}, description_, opacity_});
    isRunning_ = true;
    startedAt_ = mainThread_.clock().now();
    // Each frame reads the clock instead of counting frames, so late frames cannot drift the
    // phase.
    frames_ = mainThread_.postRepeating(kFrameInterval, [this] { showFrame(); });
}

void StatusIconPulse::cancel()
{
    frames_.cancel();
    isRunning_ = false;
}

void StatusIconPulse::showFrame()
{
    opacity_ = opacityAt(mainThread_.clock().now() - startedAt_);
    item_.setImage(platform::StatusItemImage{{}, description_, opacity_});
}

} // namespace tovalune
