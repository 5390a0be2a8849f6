#pragma once

// Collects decoded samples, which arrive in decoder-sized pieces, into buffers of a
// bounded length.

#include <cstddef>
#include <span>
#include <vector>

#include "platform/recognition/pcm_buffer.h"

namespace tovalune::platform {

class PcmBufferAssembler {
public:
    PcmBufferAssembler(int sampleRate, int channelCount, std::size_t maxFramesPerBuffer);

    // Interleaved samples; a trailing partial frame is ignored.
    void append(std::span<const float> samples);

    std::size_t frameCount() const { return frameCount_; }
    double durationSeconds() const;
    // The buffers so far; the assembler is empty afterwards.
    std::vector<PcmBuffer> takeBuffers();

private:
    int sampleRate_;
    int channelCount_;
    std::size_t maxFramesPerBuffer_;
    std::size_t frameCount_ = 0;
    std::vector<PcmBuffer> buffers_;
};

}  // namespace tovalune::platform
