/*
 * Stores the latest Now Playing info and playback state and counts info updates. Enabling commands
 * and registering handlers are handed to a RemoteCommandTargets instance. press() asks that
 * instance which handlers should run for a command and calls each of them.
 */
#pragma once

// A Now Playing centre that only remembers: what is shown, the playback state and the
// registered command handlers. press() plays the desktop's part of a remote command.

#include "platform/mpris/now_playing_center.h"
#include "platform/mpris/remote_command_targets.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tovalune::test {

class FakeNowPlayingCenter final : public platform::NowPlayingCenter {
public:
    void setNowPlayingInfo(std::optional<platform::NowPlayingInfo> info) override
    {
        info_ = std::move(info);
        // Counts every call, including ones that clear the info with nullopt or repeat the same
        // value.
        ++infoUpdateCount_;
    }
    // Playback state changes are not counted.
    void setPlaybackState(platform::NowPlayingPlaybackState state) override { state_ = state; }
    void setCommandEnabled(platform::RemoteCommand command, bool enabled) override
    {
        targets_.setEnabled(command, enabled);
    }
    platform::RemoteCommandTarget addCommandTarget(platform::RemoteCommand command,
                                                   std::function<void()> handler) override
    {
        return targets_.add(command, std::move(handler));
    }
    void removeCommandTarget(platform::RemoteCommand command, platform::RemoteCommandTarget target) override
    {
        targets_.remove(command, target);
    }

    const std::optional<platform::NowPlayingInfo>& info() const { return info_; }
    platform::NowPlayingPlaybackState playbackState() const { return state_; }
    std::size_t infoUpdateCount() const { return infoUpdateCount_; }
    bool isCommandEnabled(platform::RemoteCommand command) const { return targets_.isEnabled(command); }
    std::size_t targetCount(platform::RemoteCommand command) const { return targets_.targetCount(command); }

    // Runs the handlers of an enabled command; returns how many ran.
    std::size_t press(platform::RemoteCommand command)
    {
        // The handlers are copied out first, so a handler that adds or removes targets while
        // running does not disturb this loop.
        const std::vector<std::function<void()>> handlers = targets_.handlersToRun(command);
        for (const auto& handler : handlers)
            handler();
        return handlers.size();
    }

private:
    std::optional<platform::NowPlayingInfo> info_;
    // Reports stopped until a state is set.
    platform::NowPlayingPlaybackState state_ = platform::NowPlayingPlaybackState::stopped;
    std::size_t infoUpdateCount_ = 0;
    platform::RemoteCommandTargets targets_;
};

} // namespace tovalune::test
