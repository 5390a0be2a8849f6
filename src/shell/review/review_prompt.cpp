#include "shell/review/review_prompt.h"

#include "library/log/app_log.h"

namespace tovalune {

ReviewPrompt::ReviewPrompt(Services services)
    : mainThread_(services.mainThread),
      clock_(services.clock),
      buildInfo_(std::move(services.buildInfo)),
      requestReview_(std::move(services.requestReview)),
      tracker_(std::move(services.defaults), std::move(services.calendar), services.clock)
{
    tracker_.noteVersion(buildInfo_.version);
}

ReviewPrompt::~ReviewPrompt()
{
    // At quit the player's stop reaches the controller only through the event loop,
    // which has ended by now: the listening time not yet written is written here.
    tracker_.flushListeningTime();
}

void ReviewPrompt::check(QWidget* historyWindow, bool isPlaying)
{
    if (historyWindow == nullptr)
        return;
    const std::string& version = buildInfo_.version;
    const auto reason = ReviewPromptPolicy::blockingReason(tracker_.state(version), buildInfo_.channel, isPlaying,
                                                           version, clock_.now());
    if (reason) {
        AppLog::Category::logReviewPromptSkipped(*reason);
        return;
    }
    AppLog::Category::logReviewPromptRequested(version);
    tracker_.recordRequest(version);

    const std::uint64_t id = nextRequestID_++;
    pendingRequests_[id] = mainThread_.postDelayed(
        kRequestDelay, [this, id, window = QPointer<QWidget>(historyWindow)] {
            // Ends this job's own handle; its captures live until it returns.
            pendingRequests_.erase(id);
            if (window && window->isVisible() && requestReview_)
                requestReview_(*window);
        });
}

} // namespace tovalune
