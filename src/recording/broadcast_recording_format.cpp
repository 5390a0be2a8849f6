/*
 * Maps each recording format to the extension its file carries, and decides from a proxied
 * resource's content type and capture kind which format it records in. The content type is first
 * turned into a capture extension by the recognizer. Only mp3 and aac are accepted for continuous
 * streams, while ts and mp4 also need a segmented resource. The Ogg extensions are named
 * separately.
 */
#include "recording/broadcast_recording_format.h"

#include "recognition/recognizer/capture_content_type.h"

namespace tovalune {

std::string_view fileExtension(BroadcastRecordingFormat format)
{
    switch (format) {
    case BroadcastRecordingFormat::mp3:
        return "mp3";
    case BroadcastRecordingFormat::aac:
        return "aac";
    case BroadcastRecordingFormat::ts:
        return "ts";
    case BroadcastRecordingFormat::mp4:
        return "mp4";
    case BroadcastRecordingFormat::oggOpus:
        return "opus";
    case BroadcastRecordingFormat::oggVorbis:
        // Vorbis falls through to the shared return below, so it and any value the switch does not
        // list both give "ogg".
        break;
    }
    return "ogg";
}

std::optional<BroadcastRecordingFormat> recordingFormat(const std::optional<std::string>& contentType,
                                                        stream::StreamCaptureResourceKind kind)
{
    const auto extension = recognition::captureFileExtension(
        contentType ? std::optional<std::string_view>(*contentType) : std::nullopt);
    if (!extension)
        return std::nullopt;
    // Every kind other than continuous, HLS initialization as well as media, counts as a segment
    // here.
    const bool isSegment = kind != stream::StreamCaptureResourceKind::continuous;
    if (*extension == "mp3")
        return BroadcastRecordingFormat::mp3;
    if (*extension == "aac")
        return BroadcastRecordingFormat::aac;
    if (*extension == "ts" && isSegment)
        return BroadcastRecordingFormat::ts;
    if (*extension == "mp4" && isSegment)
        return BroadcastRecordingFormat::mp4;
    return std::nullopt;
}

bool isOggFileExtension(std::string_view extension)
{
    return extension == "ogg" || extension == "opus";
}

}  // namespace tovalune
