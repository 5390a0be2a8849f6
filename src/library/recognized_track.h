#pragma once

// An identified song as song recognition reports it. A plain value: two tracks are
// equal when all nine fields are. Build it with every field given, in this order.

#include <optional>
#include <string>
#include <vector>

#include "net/url.h"

namespace tovalune {

struct RecognizedTrack {
  std::string displayTitle;
  std::optional<std::string> artist;
  std::string title;
  std::optional<net::Url> artworkURL;
  std::optional<std::string> appleMusicID;
  std::optional<net::Url> appleMusicURL;
  std::optional<std::string> isrc;
  std::optional<std::string> shazamID;
  std::vector<std::string> genres;

  friend bool operator==(const RecognizedTrack&, const RecognizedTrack&) = default;
};

}  // namespace tovalune
