#pragma once

// A stretch of decoded audio as the recognition session takes it: 32-bit float samples,
// interleaved by channel.

#include <cstddef>
#include <vector>

namespace tovalune::platform {

// The format decoders deliver for recognition: audio fingerprints are taken from a mono
// 16 kHz signal, so more would only cost memory and time.
inline constexpr int kRecognitionSampleRate = 16'000;
inline constexpr int kRecognitionChannelCount = 1;

struct PcmBuffer {
    int sampleRate = kRecognitionSampleRate;
    int channelCount = kRecognitionChannelCount;
    // frameCount() * channelCount values.
    std::vector<float> samples;

    std::size_t frameCount() const {
        return channelCount > 0 ? samples.size() / static_cast<std::size_t>(channelCount) : 0;
    }
    double durationSeconds() const {
        return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0.0;
    }
};

}  // namespace tovalune::platform
