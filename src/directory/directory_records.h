#pragma once

// The JSON records of the directory's answers, as they arrive, and the checked station
// records built from them. Decoding is strict: one element that breaks its key's rule
// fails the whole answer, naming that key; a station element that decodes but has no
// identifier, no name or no web stream address is merely left out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directory/radio_browser_client_error.h"
#include "library/radio_browser_station.h"
#include "net/url.h"
#include "platform/store/store_date.h"

namespace tovalune {

// One element of a station answer, keys as the directory sends them.
struct RadioBrowserStationResponse {
  std::string stationuuid;
  std::string name;
  std::string url;
  std::string urlResolved;
  std::string homepage;
  std::string favicon;
  std::string tags;
  std::string country;
  std::string countrycode;
  std::string language;
  std::string codec;
  std::int64_t bitrate = 0;
  std::int64_t hls = 0;
  std::int64_t votes = 0;
  std::int64_t lastcheckok = 0;
  std::optional<std::string> lastchecktimeISO8601;
  std::optional<std::int64_t> sslError;
  std::optional<std::int64_t> clickcount;
  std::optional<std::int64_t> clicktrend;
  std::optional<std::string> lastcheckoktimeISO8601;
};

// One element of a language or tag list.
struct RadioBrowserFilterValueResponse {
  std::string name;
  std::int64_t stationcount = 0;
};

// One element of the server list: the host name of one mirror.
struct RadioBrowserServer {
  std::string name;
};

DirectoryResult<std::vector<RadioBrowserStationResponse>> decodeStationResponses(std::string_view body);
DirectoryResult<std::vector<RadioBrowserFilterValueResponse>> decodeFilterValues(std::string_view body);
DirectoryResult<std::vector<RadioBrowserServer>> decodeServers(std::string_view body);

// The record of a response; nothing without an identifier, a name or a web stream URL.
std::optional<RadioBrowserStation> makeStation(const RadioBrowserStationResponse& response);
// The valid records of a station answer, in its order.
DirectoryResult<std::vector<RadioBrowserStation>> decodeStations(std::string_view body);

// The URL in `text` (not trimmed) when its scheme is http or https in any letter case;
// the scheme comes back lower-cased, as the rest of the program compares it.
std::optional<net::Url> validWebURL(std::string_view text);
// "2024-05-01T12:34:56Z" or "2024-05-01T12:34:56+0200"; nothing for anything else.
std::optional<platform::StoreDate> parseDirectoryDate(std::string_view text);

}  // namespace tovalune
