#pragma once

// Real Ogg Opus and Ogg Vorbis media made and decoded by GStreamer, for the Ogg tests.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "playback/ogg/ogg_bytes.h"
#include "playback/ogg/ogg_stream_codec.h"

namespace tovalune::test {

// Sample rate of every generated stream.
inline constexpr std::uint64_t oggTestSampleRate = 48'000;
// One 20 ms Opus frame, the tolerance of duration checks.
inline constexpr std::uint64_t oggTestFrameSamples = 960;

// A stereo sine tone of the given number of 20 ms buffers, encoded and muxed as one logical
// Ogg stream; empty when GStreamer fails.
OggBytes encodeOggTone(OggStreamCodec codec, int buffers, int frequency = 440);

// The number of sample frames GStreamer decodes from an Ogg file; none on a pipeline error.
std::optional<std::uint64_t> decodedSampleFrames(const std::filesystem::path& file, OggStreamCodec codec);

}  // namespace tovalune::test
