/*
 * Builds the production RadioPlayer::Services: a GStreamer platform player factory bound to the
 * main thread, and a recogniser factory that makes a new SongRecognizer for each playback from
 * `recognizerServices`.
 */
#include "playback/player/radio_player_services.h"

#include <utility>

#include "platform/media/gst_platform_player.h"
#include "playback/player/song_recognizer_playback.h"

namespace tovalune {

RadioPlayer::Services systemRadioPlayerServices(MainThread& mainThread,
                                                recognition::SongRecognizerServices recognizerServices)
{
    RadioPlayer::Services services;
    services.makePlatformPlayer = platform::GstPlatformPlayer::factory(mainThread);
    services.makeRecognizer = songRecognizerFactory(std::move(recognizerServices));
    return services;
}

}  // namespace tovalune
