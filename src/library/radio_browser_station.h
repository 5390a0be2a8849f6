#pragma once

// One record of the community station directory, as the rest of the program uses it.
// A plain value identified by stationUUID; two records are equal when all twenty
// fields are (URLs compared as URLs). The directory client builds it from the JSON
// record; the suggested stations and the demo library build it with every field set.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/url.h"
#include "platform/store/store_date.h"

namespace tovalune {

struct RadioBrowserStation {
  std::string stationUUID;
  // As the directory has it, untrimmed.
  std::string name;
  // The stream address the directory lists.
  net::Url streamURL;
  // The directory's resolved stream address; streamURL when it gave none usable.
  net::Url resolvedURL;
  std::optional<net::Url> homepageURL;
  std::optional<net::Url> faviconURL;
  // Trimmed, in the directory's order, without empty entries.
  std::vector<std::string> tags;
  // These four may be empty.
  std::string country;
  std::string countryCode;
  std::string language;
  std::string codec;
  // kbit/s; 0 or less means unknown.
  std::int64_t bitrate = 0;
  bool isHLS = false;
  std::int64_t votes = 0;
  bool lastCheckOK = false;
  std::optional<platform::StoreDate> lastCheckAt;
  bool sslError = false;
  std::int64_t clickCount = 0;
  std::int64_t clickTrend = 0;
  std::optional<platform::StoreDate> lastCheckOKAt;

  friend bool operator==(const RadioBrowserStation&, const RadioBrowserStation&) = default;
};

}  // namespace tovalune
