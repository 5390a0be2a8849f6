#pragma once

// The rating prompt as the status bar's controller runs it: notes the build's version when
// made, follows playback into the tracker, and each time the Playback History window is
// shown asks the policy; when it allows, the request is recorded at once and the prompt asked
// for a second later over that window, unless it was closed meanwhile. This system has no
// store to ask, so unless a requester is given only the decision is logged. Main thread only.

#include <QPointer>
#include <QTimeZone>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "concurrency/clock.h"
#include "concurrency/main_thread.h"
#include "concurrency/scheduled_task.h"
#include "shell/about/build_info.h"
#include "shell/review/review_prompt_tracker.h"

namespace tovalune {

class ReviewPrompt {
public:
    static constexpr std::chrono::seconds kRequestDelay{1};

    struct Services {
        // Must outlive the prompt.
        MainThread& mainThread;
        const WallClock& clock;
        // The standard settings.
        std::shared_ptr<platform::UserDefaults> defaults;
        QTimeZone calendar = QTimeZone::systemTimeZone();
        AppBuildInfo buildInfo;
        // Asks the store to show its prompt over the window; none: nothing to ask.
        std::function<void(QWidget& window)> requestReview{};
    };

    explicit ReviewPrompt(Services services);
    ~ReviewPrompt();

    ReviewPromptTracker& tracker() { return tracker_; }

    // `historyWindow` is the Playback History window when it was made; null otherwise.
    void check(QWidget* historyWindow, bool isPlaying);

private:
    MainThread& mainThread_;
    const WallClock& clock_;
    AppBuildInfo buildInfo_;
    std::function<void(QWidget&)> requestReview_;
    ReviewPromptTracker tracker_;
    // Each request waits on its own; a later check does not cut an earlier one short.
    std::map<std::uint64_t, ScheduledTask> pendingRequests_;
    std::uint64_t nextRequestID_ = 0;
};

} // namespace tovalune
