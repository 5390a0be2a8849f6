#pragma once

// The check every stored or reported Apple Music link passes before it is shown, opened
// or kept: an https link on one of Apple's music web hosts, nothing else.

#include <optional>
#include <string_view>

#include "net/url.h"

namespace tovalune {

// The link itself when its scheme (any letter case) is https and its host, lower-cased, is
// one of the accepted Apple Music web hosts; otherwise none. None in, none out.
std::optional<net::Url> validatedAppleMusicURL(const std::optional<net::Url>& url);

// The Apple Music web host, its geo-redirect variant, the iTunes Store web host and its
// geo-redirect variant; the first two are the Music app's own.
bool isAcceptedAppleMusicHost(std::string_view lowercasedHost);

}  // namespace tovalune
