#pragma once

#include <optional>
#include <string_view>

namespace tovalune {

// True when the media type of a content type (before any ";" parameters) names an Ogg
// stream; false when there is no content type.
bool isOggContentType(std::optional<std::string_view> contentType);

}  // namespace tovalune
