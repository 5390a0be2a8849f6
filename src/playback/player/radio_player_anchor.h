#pragma once

// Internal to RadioPlayer: what its callbacks hold weakly. Locked and used on the main
// thread only, where the player is destroyed, so a live anchor means a live player.

#include "playback/player/radio_player.h"

namespace tovalune {

struct RadioPlayer::Anchor {
    RadioPlayer* player;
};

}  // namespace tovalune
