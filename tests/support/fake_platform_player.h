#pragma once

// A PlatformPlayer driven by hand, and the factory that makes them. Each player's
// control outlives the player, so a test can still drive a player the radio player
// has already released (its deliveries then reach only observers that are left).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/platform_player.h"
#include "platform/media/platform_player_observers.h"

namespace tovalune::test {

// The shared state of one fake player. Main thread only.
class FakePlatformPlayerControl {
public:
    FakePlatformPlayerControl(std::string url, platform::PlatformPlayerOptions options);

    const std::string& url() const { return url_; }
    const platform::PlatformPlayerOptions& options() const { return options_; }
    int playCount() const { return playCount_; }
    int pauseCount() const { return pauseCount_; }
    bool isReleased() const { return isReleased_; }
    bool hasObservers() const { return observers_.hasActiveObservers(); }

    // What the platform reports, delivered to the observers at once.
    void setTimeControlStatus(platform::TimeControlStatus status);
    void setItemStatus(platform::PlayerItemStatus status, std::optional<std::string> errorDescription = {});
    void stall();
    void failToPlayToEnd(std::optional<std::string> errorDescription);
    void deliverTimedMetadata(std::vector<platform::TimedMetadataGroup> groups);

private:
    friend class FakePlatformPlayer;

    std::string url_;
    platform::PlatformPlayerOptions options_;
    int playCount_ = 0;
    int pauseCount_ = 0;
    bool isReleased_ = false;
    platform::TimeControlStatus timeControlStatus_ = platform::TimeControlStatus::paused;
    platform::PlayerItemStatus itemStatus_ = platform::PlayerItemStatus::unknown;
    std::optional<std::string> itemError_;
    platform::PlatformPlayerObservers observers_;
};

class FakePlatformPlayer final : public platform::PlatformPlayer {
public:
    explicit FakePlatformPlayer(std::shared_ptr<FakePlatformPlayerControl> control);
    ~FakePlatformPlayer() override;

    void play() override;
    void pause() override;
    platform::TimeControlStatus timeControlStatus() const override;
    platform::PlayerItemStatus itemStatus() const override;
    std::optional<std::string> itemErrorDescription() const override;
    platform::PlatformPlayerSubscription observe(platform::PlatformPlayerObserver observer) override;

private:
    std::shared_ptr<FakePlatformPlayerControl> control_;
};

// Makes fake players and keeps the control of each, in order.
class FakePlatformPlayers {
public:
    platform::PlatformPlayerFactory factory();

    std::size_t count() const { return made_.size(); }
    FakePlatformPlayerControl& at(std::size_t index) const { return *made_.at(index); }
    // The newest player; throws when none was made.
    FakePlatformPlayerControl& latest() const { return *made_.at(made_.size() - 1); }

private:
    std::vector<std::shared_ptr<FakePlatformPlayerControl>> made_;
};

}  // namespace tovalune::test
