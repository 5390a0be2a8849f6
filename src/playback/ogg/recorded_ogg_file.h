#pragma once

#include <filesystem>

#include "playback/ogg/ogg_stream_codec.h"

namespace tovalune {

// True when a finished recording reads back without damage as one complete logical stream:
// first-page flag on the first page, last-page flag on the last, one serial, sequence numbers
// 0, 1, 2, ..., the codec's complete header packets and at least one audio packet.
bool recordedOggFileIsComplete(const std::filesystem::path& file, OggStreamCodec codec);

}  // namespace tovalune
