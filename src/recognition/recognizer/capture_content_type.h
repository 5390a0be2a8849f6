#pragma once

// Which capture file format the bytes of a proxied resource make, judged from its
// Content-Type. Used by the song recogniser to pick a decoder and by the broadcast
// recorder to pick a recording format. Ogg streams are told apart earlier, by
// isOggContentType (playback/ogg/ogg_content_type.h); this table does not know them.

#include <optional>
#include <string>
#include <string_view>

namespace tovalune::recognition {

// "mp3", "aac", "ts" or "mp4"; none for a missing content type or any other media type.
// Only the media type counts (the first non-empty piece before a ";", trimmed of spaces
// and tabs, case-insensitive); parameters such as a charset are ignored. Pure.
std::optional<std::string> captureFileExtension(std::optional<std::string_view> contentType);

}  // namespace tovalune::recognition
