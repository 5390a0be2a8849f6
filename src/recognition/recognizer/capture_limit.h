#pragma once

// What the recogniser's capture buffers hold, and how much of it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovalune::recognition {

using CaptureBytes = std::vector<std::uint8_t>;
using CaptureByteView = std::span<const std::uint8_t>;

// A batch covers about 6 s of audio, far below this even for high-bitrate HLS; the cap
// only keeps a stalled pump or a runaway stream from growing memory. It bounds the
// continuous buffer, the HLS initialization data, the HLS media total and an Ogg batch,
// each on its own.
inline constexpr std::size_t kCaptureLimit = 8'000'000;

}  // namespace tovalune::recognition
