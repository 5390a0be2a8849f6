#pragma once

// Encodes a clip of recognition PCM into a small audio file in memory for upload, with one
// fixed GStreamer pipeline per encoding:
//
//   appsrc (F32LE) ! audioconvert ! opusenc ! oggmux ! appsink    Ogg Opus
//   appsrc (F32LE) ! audioconvert ! flacenc ! appsink             FLAC
//
// Nothing touches the disk. Callable from any thread, also for several clips at once.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/recognition/pcm_buffer.h"

namespace tovalune::platform {

enum class ClipEncoding {
    // Lossy, about 4 kB per second: what is uploaded.
    oggOpus,
    // Lossless, several times larger; kept for comparison in the benchmark.
    flac,
};

// Opus at this rate keeps a 16 kHz mono clip close to transparent for fingerprinting.
inline constexpr int kClipOpusBitrate = 32'000;
// A few seconds of audio encode in milliseconds; past this the pipeline is taken to be stuck.
inline constexpr std::chrono::seconds kClipEncodeDeadline{20};

struct EncodedClip {
    std::vector<std::uint8_t> bytes;
    // For the upload's file part.
    std::string mimeType;
    std::string fileName;
};

struct ClipEncodeError {
    std::string description;
};

using ClipEncodeResult = std::variant<EncodedClip, ClipEncodeError>;

// `clip` must hold at least one frame.
ClipEncodeResult encodeClip(const PcmBuffer& clip, ClipEncoding encoding);

std::string_view clipEncodingName(ClipEncoding encoding);

}  // namespace tovalune::platform
