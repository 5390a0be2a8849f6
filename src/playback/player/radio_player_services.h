#pragma once

// The services the program's one RadioPlayer plays with: GStreamer players (audio sink
// from TOVALUNE_AUDIO_SINK, else autoaudiosink), a fresh SongRecognizer per playback,
// the real stream proxy and the system clocks.

#include "concurrency/main_thread.h"
#include "playback/player/radio_player.h"
#include "recognition/recognizer/song_recognizer.h"

namespace tovalune {

RadioPlayer::Services systemRadioPlayerServices(MainThread& mainThread,
                                                recognition::SongRecognizerServices recognizerServices);

}  // namespace tovalune
