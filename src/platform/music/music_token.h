#pragma once

// A token of the music web API. A secret: it goes into one request header and nowhere
// else (no log, no message, no URL), so it has no conversion to text and no printer.

#include <string>
#include <utility>

namespace tovalune::platform {

class MusicToken {
 public:
  explicit MusicToken(std::string value) : value_(std::move(value)) {}
  const std::string& reveal() const { return value_; }

 private:
  std::string value_;
};

struct MusicTokens {
  MusicToken developer;
  MusicToken user;
};

}  // namespace tovalune::platform
