#include "playback/ogg/ogg_content_type.h"
#include "text/ascii_case.h"

#include <algorithm>
#include <array>
#include <string>

namespace tovalune {
namespace {

constexpr std::array<std::string_view, 8> oggMediaTypes{
    "application/ogg", "application/x-ogg", "audio/ogg",      "audio/x-ogg",
    "audio/opus",      "audio/opus+ogg",    "audio/vorbis",   "audio/x-vorbis+ogg",
};

// A content type is an HTTP header value: ASCII white space and line breaks are what can
// surround it.
constexpr std::string_view whitespaceAndNewlines = " \t\n\v\f\r";

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(whitespaceAndNewlines);
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(whitespaceAndNewlines);
    return text.substr(first, last - first + 1);
}

// The Ogg media types are ASCII, and no other character lower-cases to the letters they use.
// The first non-empty piece before a ";", or empty when there is none.
std::string_view mediaTypeOf(std::string_view contentType) {
    while (!contentType.empty()) {
        const std::size_t separator = contentType.find(';');
        const std::string_view piece = contentType.substr(0, separator);
        if (!piece.empty() || separator == std::string_view::npos) {
            return piece;
        }
        contentType.remove_prefix(separator + 1);
    }
    return {};
}

}  // namespace

bool isOggContentType(std::optional<std::string_view> contentType) {
    if (!contentType) {
        return false;
    }
    const std::string_view mediaType = mediaTypeOf(*contentType);
    if (mediaType.empty()) {
        return false;
    }
    const std::string normalized = text::asciiLowercased(trimmed(mediaType));
    return std::find(oggMediaTypes.begin(), oggMediaTypes.end(), normalized) != oggMediaTypes.end();
}

}  // namespace tovalune
