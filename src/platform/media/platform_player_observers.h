#pragma once

// The observers of one platform player and their subscriptions, shared by every
// PlatformPlayer implementation. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/platform_player.h"

namespace tovalune::platform {

struct PlatformPlayerObserverSlot {
    PlatformPlayerObserver observer;
    bool isActive = true;
};

class PlatformPlayerObservers {
public:
    // Registers the observer and hands it the two current statuses at once.
    PlatformPlayerSubscription add(PlatformPlayerObserver observer, TimeControlStatus timeControlStatus,
                                   PlayerItemStatus itemStatus);

    // Each tells every active observer, in the order they were added. An observer
    // cancelled or added during a delivery is skipped by it.
    void timeControlStatusChanged(TimeControlStatus status);
    void itemStatusChanged(PlayerItemStatus status);
    void playbackStalled();
    void failedToPlayToEnd(const std::optional<std::string>& errorDescription);
    void timedMetadata(const std::vector<TimedMetadataGroup>& groups);

    bool hasActiveObservers() const;

private:
    template <class Deliver>
    void deliver(Deliver&& deliverTo);

    std::vector<std::shared_ptr<PlatformPlayerObserverSlot>> slots_;
};

}  // namespace tovalune::platform
