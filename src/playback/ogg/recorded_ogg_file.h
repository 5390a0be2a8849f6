#pragma once

#include <filesystem>
#include <functional>

#include "playback/ogg/ogg_stream_codec.h"

namespace tovalune {

// True when a finished recording reads back without damage as one complete logical stream:
// first-page flag on the first page, last-page flag on the last, one serial, sequence numbers
// 0, 1, 2, ..., the codec's complete header packets and at least one audio packet.
// `shouldStop` is asked before every read; once it says stop the answer is false, as the file
// was not read to its end.
bool recordedOggFileIsComplete(const std::filesystem::path& file, OggStreamCodec codec,
                               const std::function<bool()>& shouldStop = {});

}  // namespace tovalune
