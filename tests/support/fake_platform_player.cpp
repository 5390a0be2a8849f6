/*
 * Splits a fake player into a shared control object that the test keeps and a FakePlatformPlayer
 * that the code under test owns. The factory creates one control per player, stores it in made_
 * and hands the player a shared_ptr to it. The player reads status from the control and counts
 * play and pause there. The test changes status through the control's setters, which also notify
 * observers.
 */
#include "support/fake_platform_player.h"

#include <utility>

namespace tovalune::test {

FakePlatformPlayerControl::FakePlatformPlayerControl(std::string url, platform::PlatformPlayerOptions options)
    : url_(std::move(url)), options_(options)
{
}

void FakePlatformPlayerControl::setTimeControlStatus(platform::TimeControlStatus status)
{
    // Stored before notifying, so an observer that queries timeControlStatus() sees the new value.
    timeControlStatus_ = status;
    observers_.timeControlStatusChanged(status);
}

void FakePlatformPlayerControl::setItemStatus(platform::PlayerItemStatus status,
                                              std::optional<std::string> errorDescription)
{
    itemStatus_ = status;
    // The error description is replaced on each call, and nullopt clears it.
    itemError_ = std::move(errorDescription);
    observers_.itemStatusChanged(status);
}

void FakePlatformPlayerControl::stall()
{
    // Stalling and failure only notify observers; no stored status changes.
    observers_.playbackStalled();
}

void FakePlatformPlayerControl::failToPlayToEnd(std::optional<std::string> errorDescription)
{
    observers_.failedToPlayToEnd(errorDescription);
}

void FakePlatformPlayerControl::deliverTimedMetadata(std::vector<platform::TimedMetadataGroup> groups)
{
    observers_.timedMetadata(groups);
}

FakePlatformPlayer::FakePlatformPlayer(std::shared_ptr<FakePlatformPlayerControl> control)
    : control_(std::move(control))
{
}

FakePlatformPlayer::~FakePlatformPlayer()
{
    // Shared ownership lets the control outlive the player, so the test can still read this flag
    // after the player is destroyed.
    control_->isReleased_ = true;
}

void FakePlatformPlayer::play()
{
    ++control_->playCount_;
}

void FakePlatformPlayer::pause()
{
    ++control_->pauseCount_;
}

platform::TimeControlStatus FakePlatformPlayer::timeControlStatus() const
{
    return control_->timeControlStatus_;
}

platform::PlayerItemStatus FakePlatformPlayer::itemStatus() const
{
    return control_->itemStatus_;
}

std::optional<std::string> FakePlatformPlayer::itemErrorDescription() const
{
    return control_->itemError_;
}

platform::PlatformPlayerSubscription FakePlatformPlayer::observe(platform::PlatformPlayerObserver observer)
{
    // The observer is added together with the current time-control and item statuses.
    return control_->observers_.add(std::move(observer), control_->timeControlStatus_, control_->itemStatus_);
}

platform::PlatformPlayerFactory FakePlatformPlayers::factory()
{
    // The lambda captures this, so this FakePlatformPlayers must outlive every use of the factory.
    return [this](const std::string& url, const platform::PlatformPlayerOptions& options) {
        auto control = std::make_shared<FakePlatformPlayerControl>(url, options);
        // Every control is kept in creation order for the test to inspect.
        made_.push_back(control);
        return std::make_unique<FakePlatformPlayer>(std::move(control));
    };
}

}  // namespace tovalune::test
