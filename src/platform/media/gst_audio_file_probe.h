#pragma once

// Whether a finished media file holds playable audio: GStreamer's discoverer, run
// synchronously on the calling thread, must finish within `timeout` and find an audio
// stream. Any thread.

#include <chrono>
#include <filesystem>

namespace tovalune::platform {

bool fileHasAudioStream(const std::filesystem::path& file, std::chrono::milliseconds timeout);

}  // namespace tovalune::platform
