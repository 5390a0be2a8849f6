#pragma once

// Real encoded audio in each capture format, made by GStreamer's encoders at test time:
// a sine tone as a station would send it.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tovalune::test {

// Sample rate and channels of the generated tone before encoding (Opus: 48 kHz).
inline constexpr int kFixtureSampleRate = 44'100;
inline constexpr int kFixtureChannelCount = 2;

// `extension` is "mp3", "aac" (ADTS), "ts" (AAC in MPEG-TS), "mp4" (fragmented, one
// fragment per second), "opus" (Ogg Opus) or "ogg" (Ogg Vorbis). Empty when GStreamer
// fails or the format is unknown. `kbps` is the constant bit rate of MP3 and AAC.
std::vector<std::uint8_t> encodeToneFixture(std::string_view extension, double seconds, int frequency = 440,
                                            int kbps = 128);

}  // namespace tovalune::test
