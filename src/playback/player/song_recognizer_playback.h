#pragma once

// Playback recognisers backed by SongRecognizer.

#include "playback/player/playback_recognizer.h"
#include "recognition/recognizer/song_recognizer.h"

namespace tovalune {

// Each playback gets a new SongRecognizer made with `services`.
PlaybackRecognizerFactory songRecognizerFactory(recognition::SongRecognizerServices services);

}  // namespace tovalune
