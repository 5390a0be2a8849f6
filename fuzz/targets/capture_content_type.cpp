// Content types of proxied resources, which decide the capture and recording formats.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "playback/ogg/ogg_content_type.h"
#include "recognition/recognizer/capture_content_type.h"
#include "recording/broadcast_recording_format.h"

using namespace tovalune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string contentType(reinterpret_cast<const char*>(data), size);
  // The whole input is treated as a Content-Type value.
  const auto extension = recognition::captureFileExtension(std::string_view(contentType));
  // Any extension returned must be one of the four capture formats. Anything else traps, so the
  // fuzzer reports the input.
  if (extension && *extension != "mp3" && *extension != "aac" && *extension != "ts" && *extension != "mp4") {
    __builtin_trap();
  }
  (void)isOggContentType(std::string_view(contentType));
  // recordingFormat is tried for each of the three resource kinds. Results are discarded, so only
  // crashes and sanitizer findings count.
  for (const auto kind : {stream::StreamCaptureResourceKind::continuous, stream::StreamCaptureResourceKind::hlsMedia,
                          stream::StreamCaptureResourceKind::hlsInitialization}) {
    (void)recordingFormat(contentType, kind);
  }
  return 0;
}
