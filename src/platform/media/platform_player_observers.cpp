#include "platform/media/platform_player_observers.h"

#include <algorithm>
#include <utility>

namespace tovalune::platform {

PlatformPlayerSubscription::PlatformPlayerSubscription(std::shared_ptr<PlatformPlayerObserverSlot> slot)
    : slot_(std::move(slot))
{
}

PlatformPlayerSubscription::~PlatformPlayerSubscription()
{
    cancel();
}

PlatformPlayerSubscription& PlatformPlayerSubscription::operator=(PlatformPlayerSubscription&& other) noexcept
{
    if (this != &other) {
        cancel();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

void PlatformPlayerSubscription::cancel()
{
    if (!slot_)
        return;
    slot_->isActive = false;
    // Releases what the observer captured now, not when the player goes.
    slot_->observer = {};
    slot_.reset();
}

PlatformPlayerSubscription PlatformPlayerObservers::add(PlatformPlayerObserver observer,
                                                        TimeControlStatus timeControlStatus,
                                                        PlayerItemStatus itemStatus)
{
    std::erase_if(slots_, [](const auto& slot) { return !slot->isActive; });
    auto slot = std::make_shared<PlatformPlayerObserverSlot>();
    slot->observer = std::move(observer);
    slots_.push_back(slot);
    PlatformPlayerSubscription subscription(slot);
    if (const auto observer = slot->observer.onTimeControlStatus)
        observer(timeControlStatus);
    if (const auto observer = slot->observer.onItemStatus; observer && slot->isActive)
        observer(itemStatus);
    return subscription;
}

template <class Deliver>
void PlatformPlayerObservers::deliver(Deliver&& deliverTo)
{
    // A copy: observers may subscribe or cancel while being told.
    const auto slots = slots_;
    for (const auto& slot : slots) {
        if (slot->isActive)
            deliverTo(*slot);
    }
}

void PlatformPlayerObservers::timeControlStatusChanged(TimeControlStatus status)
{
    deliver([status](PlatformPlayerObserverSlot& slot) {
        // A copy: the observer may cancel its own subscription while it runs.
        if (const auto observer = slot.observer.onTimeControlStatus)
            observer(status);
    });
}

void PlatformPlayerObservers::itemStatusChanged(PlayerItemStatus status)
{
    deliver([status](PlatformPlayerObserverSlot& slot) {
        // A copy: the observer may cancel its own subscription while it runs.
        if (const auto observer = slot.observer.onItemStatus)
            observer(status);
    });
}

void PlatformPlayerObservers::playbackStalled()
{
    deliver([](PlatformPlayerObserverSlot& slot) {
        // A copy: the observer may cancel its own subscription while it runs.
        if (const auto observer = slot.observer.onPlaybackStalled)
            observer();
    });
}

void PlatformPlayerObservers::failedToPlayToEnd(const std::optional<std::string>& errorDescription)
{
    deliver([&errorDescription](PlatformPlayerObserverSlot& slot) {
        // A copy: the observer may cancel its own subscription while it runs.
        if (const auto observer = slot.observer.onFailedToPlayToEnd)
            observer(errorDescription);
    });
}

void PlatformPlayerObservers::timedMetadata(const std::vector<TimedMetadataGroup>& groups)
{
    deliver([&groups](PlatformPlayerObserverSlot& slot) {
        // A copy: the observer may cancel its own subscription while it runs.
        if (const auto observer = slot.observer.onTimedMetadata)
            observer(groups);
    });
}

bool PlatformPlayerObservers::hasActiveObservers() const
{
    return std::any_of(slots_.begin(), slots_.end(), [](const auto& slot) { return slot->isActive; });
}

std::string_view caseName(TimeControlStatus status)
{
    switch (status) {
    case TimeControlStatus::paused:
        return "paused";
    case TimeControlStatus::waitingToPlay:
        return "waitingToPlay";
    case TimeControlStatus::playing:
        break;
    }
    return "playing";
}

std::string_view caseName(PlayerItemStatus status)
{
    switch (status) {
    case PlayerItemStatus::unknown:
        return "unknown";
    case PlayerItemStatus::readyToPlay:
        return "readyToPlay";
    case PlayerItemStatus::failed:
        break;
    }
    return "failed";
}

}  // namespace tovalune::platform
