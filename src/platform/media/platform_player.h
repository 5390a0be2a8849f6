#pragma once

// The platform's streaming player behind one small interface: it opens one URL,
// buffers ahead, and reports its time-control status (paused, waiting to play,
// playing), the readiness or failure of its item, stalls, a failure to play to the
// end, and timed metadata. Everything here is used and delivered on the main thread.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/timed_metadata.h"

namespace tovalune::platform {

enum class TimeControlStatus { paused, waitingToPlay, playing };

enum class PlayerItemStatus { unknown, readyToPlay, failed };

// The observer of one subscription; empty functions are skipped. All are called on
// the main thread.
struct PlatformPlayerObserver {
    // Called at once with the current status, then with every change.
    std::function<void(TimeControlStatus)> onTimeControlStatus;
    // Called at once with the current status, then with every change.
    std::function<void(PlayerItemStatus)> onItemStatus;
    // Playback ran dry after it had been playing.
    std::function<void()> onPlaybackStalled;
    // An error after the item was ready; the error's description when there is one.
    std::function<void(const std::optional<std::string>& errorDescription)> onFailedToPlayToEnd;
    // Timed metadata met during playback.
    std::function<void(const std::vector<TimedMetadataGroup>& groups)> onTimedMetadata;
};

struct PlatformPlayerObserverSlot;

// Ends its observer's deliveries when cancelled or destroyed; move-only. A delivery
// already under way when it is cancelled is not interrupted, no later one is made.
class [[nodiscard]] PlatformPlayerSubscription {
public:
    PlatformPlayerSubscription() = default;
    explicit PlatformPlayerSubscription(std::shared_ptr<PlatformPlayerObserverSlot> slot);
    ~PlatformPlayerSubscription();
    PlatformPlayerSubscription(PlatformPlayerSubscription&&) noexcept = default;
    PlatformPlayerSubscription& operator=(PlatformPlayerSubscription&& other) noexcept;
    PlatformPlayerSubscription(const PlatformPlayerSubscription&) = delete;
    PlatformPlayerSubscription& operator=(const PlatformPlayerSubscription&) = delete;

    void cancel();

private:
    std::shared_ptr<PlatformPlayerObserverSlot> slot_;
};

struct PlatformPlayerOptions {
    // How far the player buffers ahead before it plays and after a stall.
    std::chrono::milliseconds forwardBufferDuration{3000};
};

class PlatformPlayer {
public:
    virtual ~PlatformPlayer() = default;

    virtual void play() = 0;
    virtual void pause() = 0;

    virtual TimeControlStatus timeControlStatus() const = 0;
    virtual PlayerItemStatus itemStatus() const = 0;
    // Why the item failed; none unless itemStatus() is failed, and maybe none then.
    virtual std::optional<std::string> itemErrorDescription() const = 0;

    // Adds an observer; the two statuses are delivered at once, inside this call.
    virtual PlatformPlayerSubscription observe(PlatformPlayerObserver observer) = 0;
};

// Makes the player of one playback for `url`; it plays nothing until play().
// Construction never fails: a player that cannot work reports a failed item.
using PlatformPlayerFactory =
    std::function<std::unique_ptr<PlatformPlayer>(const std::string& url, const PlatformPlayerOptions& options)>;

// "paused", "waitingToPlay", "playing" / "unknown", "readyToPlay", "failed".
std::string_view caseName(TimeControlStatus status);
std::string_view caseName(PlayerItemStatus status);

}  // namespace tovalune::platform
