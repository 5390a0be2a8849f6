#pragma once

// Internal to RadioPlayer: what its callbacks hold weakly. Locked and used on the main
// thread only, where the player is destroyed, so a live anchor means a live player.

#include <memory>
#include <utility>

#include "concurrency/main_thread.h"
#include "playback/player/latest_pending.h"
#include "playback/player/radio_player.h"

namespace tovalune {

struct RadioPlayer::Anchor {
    RadioPlayer* player;
};

// From a stream thread: keeps `value` as the newest and queues one hand-over that gives the
// newest value to `handle(player, value)` on the main thread, while the player lives.
// (`PlayerAnchor` is RadioPlayer::Anchor, deduced: the type is private to the player.)
template <class PlayerAnchor, class Value, class Handle>
void handOverNewest(MainThread& mainThread, const std::weak_ptr<PlayerAnchor>& anchor,
                    const std::shared_ptr<LatestPending<Value>>& pending, Value value, Handle handle)
{
    if (!pending->put(std::move(value)))
        return;
    mainThread.postWeak(anchor, [pending, handle = std::move(handle)](PlayerAnchor& alive) {
        if (const auto newest = pending->take())
            handle(*alive.player, *newest);
    });
}

}  // namespace tovalune
