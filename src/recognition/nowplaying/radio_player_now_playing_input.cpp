/*
 * Adapts the radio player to the publisher: nowPlayingInput copies each published value into a
 * fresh snapshot, and nowPlayingReader wraps that call in a reader that holds the player by
 * reference.
 */
#include "recognition/nowplaying/radio_player_now_playing_input.h"

#include "playback/player/radio_player.h"

namespace tovalune::recognition {

NowPlayingInput nowPlayingInput(const RadioPlayer& player)
{
    NowPlayingInput input;
    input.playbackStatus = player.playbackStatus();
    input.lastStationName = player.lastStationName();
    input.playbackStartedAt = player.playbackStartedAt();
    input.currentTrackTitle = player.currentTrackTitle();
    input.currentTrackArtworkURL = player.currentTrackArtworkURL();
    input.isPreviewing = player.isPreviewing();
    return input;
}

NowPlayingPublisher::PlayerReader nowPlayingReader(const RadioPlayer& player)
{
    return [&player] { return nowPlayingInput(player); };
}

} // namespace tovalune::recognition
