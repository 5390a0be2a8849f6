#pragma once

// The formats captured stream audio comes in, named by the file extensions the recogniser
// gives its batches.

#include <optional>
#include <string_view>

namespace tovalune::platform {

enum class CaptureFormat {
    mp3,   // MPEG audio frames
    aac,   // AAC in ADTS frames
    ts,    // MPEG transport stream (HLS segments)
    mp4,   // fragmented MP4: initialization segment, then fragments (HLS)
    opus,  // Ogg Opus
    ogg,   // Ogg Vorbis
};

// "mp3", "aac", "ts", "mp4", "opus" or "ogg", exactly; none for anything else.
std::optional<CaptureFormat> captureFormatForExtension(std::string_view extension);
std::string_view fileExtension(CaptureFormat format);

}  // namespace tovalune::platform
