/*
 * Packs interleaved float samples into a list of PcmBuffers, filling the last buffer up to the
 * frame limit before opening a new one. A running frame total is kept alongside, and takeBuffers
 * clears it together with the list.
 */
#include "platform/media/pcm_buffer_assembler.h"

#include <algorithm>
#include <utility>

namespace tovalune::platform {

PcmBufferAssembler::PcmBufferAssembler(int sampleRate, int channelCount, std::size_t maxFramesPerBuffer)
    : sampleRate_(sampleRate), channelCount_(std::max(channelCount, 1)),
      maxFramesPerBuffer_(std::max<std::size_t>(maxFramesPerBuffer, 1)) {}

void PcmBufferAssembler::append(std::span<const float> samples) {
    const auto channels = static_cast<std::size_t>(channelCount_);
    std::size_t framesLeft = samples.size() / channels;
    const float* next = samples.data();
    while (framesLeft > 0) {
        if (buffers_.empty() || buffers_.back().frameCount() == maxFramesPerBuffer_) {
            PcmBuffer buffer{.sampleRate = sampleRate_, .channelCount = channelCount_, .samples = {}};
            buffer.samples.reserve(maxFramesPerBuffer_ * channels);
            buffers_.push_back(std::move(buffer));
        }
        PcmBuffer& current = buffers_.back();
        // Example: limit 1024, current buffer at 1000 frames, 100 frames left: 24 go here, then a
        // new buffer takes the other 76.
        const std::size_t frames = std::min(framesLeft, maxFramesPerBuffer_ - current.frameCount());
        current.samples.insert(current.samples.end(), next, next + frames * channels);
        next += frames * channels;
        framesLeft -= frames;
        frameCount_ += frames;
    }
}

double PcmBufferAssembler::durationSeconds() const {
    return sampleRate_ > 0 ? static_cast<double>(frameCount_) / sampleRate_ : 0.0;
}

std::vector<PcmBuffer> PcmBufferAssembler::takeBuffers() {
    frameCount_ = 0;
    return std::exchange(buffers_, {});
}

}  // namespace tovalune::platform
