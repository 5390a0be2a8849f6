#pragma once

// Whether a finished media file holds playable audio: GStreamer's discoverer, run
// synchronously on the calling thread, must finish within `timeout` and find an audio
// stream. Any thread, as is the decoding check below.

#include <chrono>
#include <filesystem>
#include <functional>

namespace tovalune::platform {

bool fileHasAudioStream(const std::filesystem::path& file, std::chrono::milliseconds timeout);

// Whether GStreamer decodes any audio from the file, found by decoding it up to its first
// samples. `nothingDecodes` only when the stream ends without audio or GStreamer finds no
// stream in it; `unknown` when it cannot tell (no decoder installed, a read error, streams
// found but none of audio, no answer within `timeout`, or `shouldStop` said stop: it is
// asked every 50 ms).
enum class AudioDecoding { decodes, nothingDecodes, unknown };
AudioDecoding decodeFirstAudio(const std::filesystem::path& file, std::chrono::milliseconds timeout,
                               const std::function<bool()>& shouldStop = {});

}  // namespace tovalune::platform
