/*
 * Collects PCM buffers into one pending clip and hands it out on take(). append() ignores empty or
 * malformed buffers, starts the clip over when the format changes, trims the oldest samples past
 * the length cap, and records the latest clock reading and arrival time. take() moves the clip out
 * and resets the collector.
 */
#include "platform/recognition/recognition_clip_collector.h"

#include <utility>

namespace tovalune::platform {

void RecognitionClipCollector::append(const PcmBuffer& buffer, double endedAt, TimePoint arrival) {
    if (buffer.channelCount <= 0 || buffer.sampleRate <= 0 || buffer.samples.empty()) {
        return;
    }
    // A change of format cannot share one clip; the newer audio wins.
    if (pending_.sampleRate != buffer.sampleRate || pending_.channelCount != buffer.channelCount) {
        pending_ = PcmBuffer{.sampleRate = buffer.sampleRate, .channelCount = buffer.channelCount, .samples = {}};
    }
    pending_.samples.insert(pending_.samples.end(), buffer.samples.begin(), buffer.samples.end());
    // The cap counts interleaved samples, so it scales with the channel count. For example, 12 s
    // at 44100 Hz stereo is 529200 × 2 = 1058400 samples; any excess is erased from the front,
    // keeping the newest audio.
    const auto maxSamples = static_cast<std::size_t>(kMaxRecognitionClipSeconds * pending_.sampleRate) *
                            static_cast<std::size_t>(pending_.channelCount);
    if (pending_.samples.size() > maxSamples) {
        pending_.samples.erase(pending_.samples.begin(),
                               pending_.samples.begin() + static_cast<std::ptrdiff_t>(pending_.samples.size() - maxSamples));
    }
    endedAt_ = endedAt;
    lastArrival_ = arrival;
}

RecognitionClip RecognitionClipCollector::take() {
    // Exchanging with a default buffer also zeroes the format, so the next append always starts a
    // fresh clip; endedAt_ and lastArrival_ keep their old values.
    RecognitionClip clip{.audio = std::exchange(pending_, PcmBuffer{}), .endedAt = endedAt_};
    pending_.samples.clear();
    return clip;
}

}  // namespace tovalune::platform
