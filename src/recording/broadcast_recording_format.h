#pragma once

// The formats a broadcast can be recorded in, and how a proxied resource's content
// type and capture kind decide its format.

#include <optional>
#include <string>
#include <string_view>

#include "playback/stream/stream_capture_resource_kind.h"

namespace tovalune {

enum class BroadcastRecordingFormat { mp3, aac, ts, mp4, oggOpus, oggVorbis };

// "mp3", "aac", "ts", "mp4", "opus", "ogg".
std::string_view fileExtension(BroadcastRecordingFormat format);

// "ogg" and "opus": files read back page by page rather than decoded.
bool isOggFileExtension(std::string_view extension);

// mp3 and aac for every kind; ts and mp4 only for HLS segments (a continuous stream in
// those containers cannot be recorded); none for any other content type. Ogg streams
// are told apart before this (isOggContentType).
std::optional<BroadcastRecordingFormat> recordingFormat(const std::optional<std::string>& contentType,
                                                        stream::StreamCaptureResourceKind kind);

}  // namespace tovalune
