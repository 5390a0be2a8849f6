#pragma once

// Turns one captured batch (a whole file in a capture format, usually starting mid-frame)
// into PCM for the recognition session.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/recognition/pcm_buffer.h"

namespace tovalune {
class CancellationToken;
}

namespace tovalune::platform {

struct DecodedAudio {
    // In stream order, each at most kMaxDecodedBufferFrames long.
    std::vector<PcmBuffer> buffers;
    // Seconds of audio in all buffers together.
    double duration = 0;
};

struct AudioDecodeError {
    // A sentence for the log, in the manner of a localized error description.
    std::string description;
};

using AudioDecodeResult = std::variant<DecodedAudio, AudioDecodeError>;

// Memory grows in small steps and a short batch gives few buffers.
inline constexpr std::size_t kMaxDecodedBufferFrames = 8192;

class AudioBatchDecoder {
public:
    virtual ~AudioBatchDecoder() = default;

    // Decodes the batch and returns when done, failed or cancelled; callable from any
    // thread, also for several batches at once. `extension` is the capture format's
    // extension (see capture_format.h). Cancellation ends the decode early with an error.
    virtual AudioDecodeResult decode(std::span<const std::uint8_t> bytes, std::string_view extension,
                                     const CancellationToken* cancellation = nullptr) = 0;
};

}  // namespace tovalune::platform
