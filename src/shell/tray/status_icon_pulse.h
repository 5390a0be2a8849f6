#pragma once

// The status item's pulse while a station connects or buffers: the resting icon, its
// opacity swinging smoothly from 1.0 down to 0.65 and back every 1.8 s, a frame every 80 ms,
// timed from the pulse's own start. Main thread only.

#include <chrono>
#include <string>

#include "concurrency/main_thread.h"
#include "concurrency/scheduled_task.h"
#include "platform/desktop/status_item.h"

namespace tovalune {

class StatusIconPulse {
public:
    static constexpr std::chrono::milliseconds kFrameInterval{80};
    static constexpr std::chrono::milliseconds kPeriod{1800};

    // The opacity `sinceStart` into a pulse: 1 − 0.175 × (1 − cos(2π t / 1.8 s)).
    static double opacityAt(std::chrono::nanoseconds sinceStart);

    // Both must outlive the pulse.
    StatusIconPulse(MainThread& mainThread, platform::StatusItem& item);

    // Shows the resting icon described by `description`. A running pulse goes on at its
    // opacity without a restart; otherwise one starts from full opacity.
    void start(const std::string& description);
    // The next start begins from full opacity again.
    void cancel();
    bool isRunning() const { return isRunning_; }

private:
    void showFrame();

    MainThread& mainThread_;
    platform::StatusItem& item_;
    ScheduledTask frames_;
    bool isRunning_ = false;
    std::chrono::nanoseconds startedAt_{};
    std::string description_;
    double opacity_ = 1.0;
};

} // namespace tovalune
