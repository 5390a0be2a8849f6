#pragma once

// Stored URL texts read back as URLs.

#include <optional>
#include <string_view>

#include "net/url.h"

namespace tovalune {

// The URL in `text` as written (no trimming); none for empty text or text that is no
// URL reference.
std::optional<net::Url> urlFromText(std::string_view text);
std::optional<net::Url> urlFromOptionalText(const std::optional<std::string>& text);

// A URL whose scheme is exactly "http" or "https" (letter case counts).
bool hasWebScheme(const net::Url& url);

// The stream-address rule shared by stations and the station editor: `text` trimmed of
// white space and line breaks parses as a URL whose scheme is exactly http or https.
bool isPlayableStreamURLText(std::string_view text);

}  // namespace tovalune
