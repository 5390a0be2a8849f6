/*
 * Reads stored texts as URLs, with empty or absent text giving no URL, and decides which trimmed
 * texts are playable stream addresses.
 */
#include "library/url_text.h"

#include "text/trim.h"

namespace tovalune {

std::optional<net::Url> urlFromText(std::string_view text) {
  // Checked first because Url::parse accepts "" as the empty reference.
  if (text.empty()) return std::nullopt;
  return net::Url::parse(text);
}

std::optional<net::Url> urlFromOptionalText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return urlFromText(std::string_view(*text));
}

bool hasWebScheme(const net::Url& url) { return url.scheme() == "http" || url.scheme() == "https"; }

bool isPlayableStreamURLText(std::string_view text) {
  const auto url = urlFromText(text::trimWhitespaceAndNewlines(text));
  return url && hasWebScheme(*url);
}

}  // namespace tovalune
