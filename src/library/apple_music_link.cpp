/*
 * Validates Apple Music links against a fixed list of https hosts.
 */
#include "library/apple_music_link.h"
#include "text/ascii_case.h"

#include <algorithm>
#include <array>
#include <string>

namespace tovalune {
namespace {

constexpr std::array<std::string_view, 4> kAcceptedHosts = {
    "music.apple.com",
    "geo.music.apple.com",
    "itunes.apple.com",
    "geo.itunes.apple.com",
};

}  // namespace

bool isAcceptedAppleMusicHost(std::string_view lowercasedHost) {
  // An exact match only, so callers must lower-case the host first; any subdomain that is not
  // listed is rejected.
  return std::find(kAcceptedHosts.begin(), kAcceptedHosts.end(), lowercasedHost) != kAcceptedHosts.end();
}

std::optional<net::Url> validatedAppleMusicURL(const std::optional<net::Url>& url) {
  // IPv6 literal hosts are refused before any host comparison.
  if (!url || url->schemeLowercased() != "https" || url->isIPv6Host()) {
    return std::nullopt;
  }
  if (!isAcceptedAppleMusicHost(text::asciiLowercased(url->host()))) {
    return std::nullopt;
  }
  return url;
}

}  // namespace tovalune
