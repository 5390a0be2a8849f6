#pragma once

// Reads what the Now Playing publisher shows from the run's radio player.

#include "recognition/nowplaying/now_playing_input.h"
#include "recognition/nowplaying/now_playing_publisher.h"

namespace tovalune {
class RadioPlayer;
}

namespace tovalune::recognition {

NowPlayingInput nowPlayingInput(const RadioPlayer& player);

// A reader over `player`, which must outlive the publisher it is given to.
NowPlayingPublisher::PlayerReader nowPlayingReader(const RadioPlayer& player);

} // namespace tovalune::recognition
