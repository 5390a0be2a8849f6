#pragma once

// The bookkeeping of a remote-command centre: per command an enabled flag and the
// registered handlers under their tokens. Plain value; the centres own one each.

#include "platform/mpris/now_playing_center.h"

#include <array>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace tovalune::platform {

class RemoteCommandTargets {
public:
    static constexpr std::size_t kCommandCount = 5;

    void setEnabled(RemoteCommand command, bool enabled);
    bool isEnabled(RemoteCommand command) const;

    // Tokens are unique across all commands and never reused.
    RemoteCommandTarget add(RemoteCommand command, std::function<void()> handler);
    void remove(RemoteCommand command, RemoteCommandTarget target);
    std::size_t targetCount(RemoteCommand command) const;

    // Enabled and with at least one handler: what the desktop may offer.
    bool isAvailable(RemoteCommand command) const;
    // The handlers of an available command in registration order; none otherwise.
    std::vector<std::function<void()>> handlersToRun(RemoteCommand command) const;

private:
    struct Slot {
        bool enabled = false;
        std::vector<std::pair<RemoteCommandTarget, std::function<void()>>> targets;
    };

    const Slot& slot(RemoteCommand command) const;
    Slot& slot(RemoteCommand command);

    std::array<Slot, kCommandCount> slots_;
    RemoteCommandTarget nextTarget_ = 1;
};

} // namespace tovalune::platform
