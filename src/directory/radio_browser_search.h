#pragma once

// What the user asked the directory for, as typed; how each field is sent is the
// client's business.

#include <cstdint>
#include <string>

namespace tovalune {

struct RadioBrowserSearch {
  std::string name;
  std::string country;
  std::string language;
  std::string tag;
  std::int64_t offset = 0;
  std::int64_t limit = 100;

  friend bool operator==(const RadioBrowserSearch&, const RadioBrowserSearch&) = default;
};

}  // namespace tovalune
