#pragma once

// Gathers the PCM a session is fed into one clip per batch. The recogniser feeds a decoded
// batch as a quick run of buffers every few seconds and says nothing when a batch ends, so a
// batch is taken to be complete once no buffer has come for a short quiet gap. A clip keeps
// only its newest seconds up to the service's length limit.

#include <chrono>
#include <optional>

#include "platform/recognition/pcm_buffer.h"

namespace tovalune::platform {

// The service identifies clips of up to 12 s; longer ones cost more and are refused past 25 s.
inline constexpr double kMaxRecognitionClipSeconds = 12.0;

struct RecognitionClip {
    PcmBuffer audio;
    // The session clock's reading (seconds) when the clip's last buffer arrived.
    double endedAt = 0;
};

class RecognitionClipCollector {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // `endedAt`: the session clock's reading, kept for the clip; `arrival`: when, for the gap.
    void append(const PcmBuffer& buffer, double endedAt, TimePoint arrival);

    bool isEmpty() const { return pending_.samples.empty(); }
    // When the collected audio counts as a complete batch; meaningful unless empty.
    TimePoint quietAt(std::chrono::milliseconds gap) const { return lastArrival_ + gap; }

    // The collected clip, leaving the collector empty.
    RecognitionClip take();

private:
    PcmBuffer pending_;
    double endedAt_ = 0;
    TimePoint lastArrival_{};
};

}  // namespace tovalune::platform
