#include "support/synthetic_audio_frames.h"

#include <algorithm>
#include <array>

namespace tovalune::test {

std::vector<std::uint8_t> syntheticMp3Frames(std::size_t byteCount, std::uint8_t fill)
{
    // Sync, MPEG-1, layer III, no checksum; 128 kbit/s, 44.1 kHz; joint stereo.
    constexpr std::array<std::uint8_t, 4> kHeader = {0xFF, 0xFB, 0x90, 0x44};
    std::vector<std::uint8_t> bytes(byteCount, fill);
    for (std::size_t at = 0; at < byteCount; at += kSyntheticMp3FrameBytes)
        std::copy_n(kHeader.begin(), std::min(kHeader.size(), byteCount - at), bytes.begin() + std::ptrdiff_t(at));
    return bytes;
}

}  // namespace tovalune::test
