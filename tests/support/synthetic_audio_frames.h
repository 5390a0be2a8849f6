#pragma once

// A continuous MP3 stream made of valid frame headers around a payload of one repeated byte:
// what a test feeds a recording when it compares the bytes written, since a recording takes
// such a stream up from its first byte.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovalune::test {

// MPEG-1 layer III at 128 kbit/s and 44.1 kHz without padding.
inline constexpr std::size_t kSyntheticMp3FrameBytes = 417;

// `byteCount` bytes of such frames back to back, the last one cut short; every byte after a
// header is `fill`. With two frames and the next header's 4 bytes a recording writes them all;
// fewer it holds back.
std::vector<std::uint8_t> syntheticMp3Frames(std::size_t byteCount, std::uint8_t fill);

}  // namespace tovalune::test
