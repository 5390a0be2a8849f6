/*
 * Builds stream-address keys from host, port, path and kept query items. Addresses without an
 * authority or with an empty host fall back to their whole written form. `isTrackingQueryItem`
 * decides which query items drop out, using the fixed name set, the "utm_" prefix and the rules
 * for "type" and "id".
 */
#include "library/stream_address_key.h"

#include <charconv>
#include <cstdint>

#include "text/case.h"

namespace tovalune {
namespace {

// An optional "+" or "-", then one or more ASCII digits, within the signed 64-bit range.
bool isDecimalInteger(std::string_view text) {
  // Digits are copied because `std::from_chars` rejects a leading "+": "+42" is parsed as "42".
  // The range check still applies, so "9223372036854775808" fails as out of range.
  std::string digits;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    if (text.front() == '-') digits = "-";
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  digits += text;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size();
}

// Strips all leading and trailing slashes from the written form and lower-cases it:
// "/Live/Stream/" gives "live/stream".
std::string fallbackKey(const net::Url& url) {
  std::string_view text;
  const std::string absolute = url.toString();
  text = absolute;
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text::lowercased(text);
}

}  // namespace

const std::set<std::string, std::less<>>& trackingQueryItemNames() {
  static const std::set<std::string, std::less<>> names{"client", "ref",   "referer", "referrer", "nocache", "cb",
                                                        "_",      "dist",  "tdsdk",   "pname",    "swm",     "csegid"};
  return names;
}

bool isTrackingQueryItem(const net::QueryItem& item) {
  // A bare name such as "?live" has no value and is dropped.
  if (!item.value || item.value->empty()) return true;
  const std::string name = text::lowercased(item.name);
  if (trackingQueryItemNames().contains(name) || name.starts_with(kTrackingQueryItemPrefix)) return true;
  if (name == "type" && text::lowercased(*item.value) == "http") return true;
  // "id=42" and "id=-7" are kept, while "id=abc" and "id=" are dropped.
  if (name == "id") return !isDecimalInteger(*item.value);
  return false;
}

std::string normalizedStreamKey(const net::Url& url) {
  if (!url.hasAuthority()) return fallbackKey(url);
  std::string host = text::lowercased(url.decodedHost());
  if (host.empty()) return fallbackKey(url);
  if (host.starts_with("www.")) host.erase(0, 4);

  std::string key = std::move(host);
  if (const auto port = url.port(); port && *port != 80 && *port != 443) key += ":" + std::to_string(*port);

  std::string path = text::lowercased(url.decodedPath());
  // Only a final ";" segment is cut: "/live;stream.mp3" becomes "/live", but "/a;b/c" stays
  // because a "/" follows the ";".
  if (const auto semicolon = path.rfind(';');
      semicolon != std::string::npos && path.find('/', semicolon) == std::string::npos) {
    path.erase(semicolon);
  }
  while (!path.empty() && path.back() == '/') path.pop_back();
  key += path;

  std::vector<net::QueryItem> kept;
  for (auto& item : url.queryItems()) {
    if (!isTrackingQueryItem(item)) kept.push_back(std::move(item));
  }
  // Kept items are re-encoded in their original order, and no "?" is added when every item was
  // dropped.
  if (!kept.empty()) key += "?" + net::encodeQueryItems(kept);
  return key;
}

}  // namespace tovalune
