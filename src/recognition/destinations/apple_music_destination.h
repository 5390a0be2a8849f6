#pragma once

// Where "open in Apple Music" leads for a song: the song itself, a catalog search, or
// nowhere.

#include <optional>
#include <utility>

#include "net/url.h"

namespace tovalune::recognition {

class AppleMusicDestination {
 public:
  enum class Kind { track, search, unavailable };

  static AppleMusicDestination track(net::Url url) { return {Kind::track, std::move(url)}; }
  static AppleMusicDestination search(net::Url url) { return {Kind::search, std::move(url)}; }
  static AppleMusicDestination unavailable() { return {Kind::unavailable, std::nullopt}; }

  Kind kind() const { return kind_; }
  // The link of a track or a search; absent when unavailable.
  const std::optional<net::Url>& url() const { return url_; }

  friend bool operator==(const AppleMusicDestination&, const AppleMusicDestination&) = default;

 private:
  AppleMusicDestination(Kind kind, std::optional<net::Url> url) : kind_(kind), url_(std::move(url)) {}

  Kind kind_;
  std::optional<net::Url> url_;
};

}  // namespace tovalune::recognition
