/*
 * Decodes the directory's JSON answers into raw records and turns station records into checked
 * stations. decodeArray parses the body once and hands each array element to a per-type lambda
 * through a DirectoryJsonReader, so the three decode functions differ only in the keys they read.
 * decodeStations chains decodeStationResponses and makeStation, which checks web URLs with
 * validWebURL, splits tags and reads dates with parseDirectoryDate. Failures of the whole answer
 * come back as decoding errors, while single unusable stations are simply dropped.
 */
#include "directory/directory_records.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "directory/directory_json_reader.h"
#include "library/url_text.h"
#include "text/case.h"
#include "text/trim.h"

namespace tovalune {
namespace {

// The elements of an answer that must be a JSON array; each is read by `read`, and the
// first element that fails fails the whole answer.
template <class Element, class Read>
DirectoryResult<std::vector<Element>> decodeArray(std::string_view body, Read read) {
  // Parsing without exceptions turns malformed input, an empty body included, into a discarded
  // value, which the next line reports as a decoding error.
  const nlohmann::json document = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return RadioBrowserClientError::decoding("the answer is not JSON");
  if (!document.is_array()) return RadioBrowserClientError::decoding("the answer is not a list");
  std::vector<Element> elements;
  // Sized for the whole array, since on success every element is kept.
  elements.reserve(document.size());
  for (const nlohmann::json& item : document) {
    // A fresh reader per element, so one element's failure state never carries into the next.
    DirectoryJsonReader reader(item);
    Element element = read(reader);
    // Checked only after the lambda has read every key, so `element` may hold partial values here;
    // it is dropped together with the whole answer.
    if (!reader.ok()) return RadioBrowserClientError::decoding(reader.failure());
    elements.push_back(std::move(element));
  }
  return elements;
}

// Splits a comma list into trimmed, non-empty pieces in their order: "rock, pop,,jazz " gives
// rock, pop and jazz, and an empty string gives an empty list. The last piece is still taken
// before the loop ends, because substr up to npos reads the rest of the text.
std::vector<std::string> splitTags(std::string_view tags) {
  std::vector<std::string> result;
  while (true) {
    const std::size_t comma = tags.find(',');
    std::string piece = text::trimWhitespaceAndNewlines(tags.substr(0, comma));
    if (!piece.empty()) result.push_back(std::move(piece));
    if (comma == std::string_view::npos) break;
    tags.remove_prefix(comma + 1);
  }
  return result;
}

// The value of exactly `count` ASCII digits starting at `offset`, or nothing when they run past
// the end or any of them is not a digit: on "ab1207", offset 2 with count 2 gives 12, while count
// 5 gives nothing.
std::optional<int> digitsAt(std::string_view text, std::size_t offset, std::size_t count) {
  if (offset + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = offset; i < offset + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

DirectoryResult<std::vector<RadioBrowserStationResponse>> decodeStationResponses(std::string_view body) {
  // Keys in this order, so the error names the first one that breaks its rule.
  return decodeArray<RadioBrowserStationResponse>(body, [](DirectoryJsonReader& reader) {
    RadioBrowserStationResponse r;
    r.stationuuid = reader.text("stationuuid");
    r.name = reader.text("name");
    r.url = reader.text("url");
    r.homepage = reader.text("homepage");
    r.favicon = reader.text("favicon");
    r.tags = reader.text("tags");
    r.country = reader.text("country");
    r.countrycode = reader.text("countrycode");
    r.language = reader.text("language");
    r.codec = reader.text("codec");
    r.bitrate = reader.integer("bitrate");
    r.hls = reader.integer("hls");
    r.votes = reader.integer("votes");
    r.lastcheckok = reader.integer("lastcheckok");
    r.clickcount = reader.optionalInteger("clickcount");
    r.clicktrend = reader.optionalInteger("clicktrend");
    r.urlResolved = reader.text("url_resolved");
    r.lastchecktimeISO8601 = reader.optionalText("lastchecktime_iso8601");
    r.sslError = reader.optionalInteger("ssl_error");
    r.lastcheckoktimeISO8601 = reader.optionalText("lastcheckoktime_iso8601");
    return r;
  });
}

DirectoryResult<std::vector<RadioBrowserFilterValueResponse>> decodeFilterValues(std::string_view body) {
  return decodeArray<RadioBrowserFilterValueResponse>(body, [](DirectoryJsonReader& reader) {
    RadioBrowserFilterValueResponse r;
    r.name = reader.text("name");
    r.stationcount = reader.integer("stationcount");
    return r;
  });
}

DirectoryResult<std::vector<RadioBrowserServer>> decodeServers(std::string_view body) {
  return decodeArray<RadioBrowserServer>(body, [](DirectoryJsonReader& reader) {
    return RadioBrowserServer{reader.text("name")};
  });
}

std::optional<RadioBrowserStation> makeStation(const RadioBrowserStationResponse& response) {
  // Neither is trimmed: a name of one space is a name.
  if (response.stationuuid.empty() || response.name.empty()) return std::nullopt;
  // The raw `url` is the one address a station must have; the resolved, homepage and favicon
  // addresses only fall back or stay empty.
  auto streamURL = validWebURL(response.url);
  if (!streamURL) return std::nullopt;

  RadioBrowserStation station;
  station.stationUUID = response.stationuuid;
  station.name = response.name;
  // Read before the move on the next line: when url_resolved is not an http(s) URL, the resolved
  // address copies the stream address, which must still be intact at this point.
  station.resolvedURL = validWebURL(response.urlResolved).value_or(*streamURL);
  station.streamURL = std::move(*streamURL);
  // An unusable homepage or favicon leaves the field empty rather than dropping the station.
  station.homepageURL = validWebURL(response.homepage);
  station.faviconURL = validWebURL(response.favicon);
  station.tags = splitTags(response.tags);
  station.country = response.country;
  station.countryCode = response.countrycode;
  station.language = response.language;
  station.codec = response.codec;
  station.bitrate = response.bitrate;
  // Only exactly 1 counts as true, here and for lastcheckok and ssl_error; 0, 2 or -1 all read as
  // false.
  station.isHLS = response.hls == 1;
  station.votes = response.votes;
  station.lastCheckOK = response.lastcheckok == 1;
  // A missing date and a date that parseDirectoryDate refuses both give no time.
  station.lastCheckAt = response.lastchecktimeISO8601 ? parseDirectoryDate(*response.lastchecktimeISO8601) : std::nullopt;
  station.sslError = response.sslError == 1;
  // Absent counts read as zero.
  station.clickCount = response.clickcount.value_or(0);
  station.clickTrend = response.clicktrend.value_or(0);
  station.lastCheckOKAt =
      response.lastcheckoktimeISO8601 ? parseDirectoryDate(*response.lastcheckoktimeISO8601) : std::nullopt;
  return station;
}

DirectoryResult<std::vector<RadioBrowserStation>> decodeStations(std::string_view body) {
  // A body that fails decoding fails the call with that error. Stations that makeStation refuses
  // are left out without any error, so a valid answer can still give an empty list.
  auto responses = decodeStationResponses(body);
  if (!responses) return responses.error();
  std::vector<RadioBrowserStation> stations;
  // An upper bound only: refused elements leave spare capacity.
  stations.reserve(responses->size());
  for (const RadioBrowserStationResponse& response : *responses) {
    if (auto station = makeStation(response)) stations.push_back(std::move(*station));
  }
  return stations;
}

std::optional<net::Url> validWebURL(std::string_view text) {
  const auto url = urlFromText(text);
  if (!url) return std::nullopt;
  const std::string scheme = url->schemeLowercased();
  if (scheme != "http" && scheme != "https") return std::nullopt;
  // The library plays and loads only lower-case schemes; "HTTP://" would never play.
  if (url->scheme() == scheme) return url;
  return url->withScheme(scheme);
}

std::optional<platform::StoreDate> parseDirectoryDate(std::string_view text) {
  // yyyy-MM-ddTHH:mm:ss then Z or ±HHMM; no fractions.
  if (text.size() != 20 && text.size() != 24) return std::nullopt;
  // Separators are checked first, so the digit reads below can rely on fixed positions.
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
  const auto year = digitsAt(text, 0, 4);
  const auto month = digitsAt(text, 5, 2);
  const auto day = digitsAt(text, 8, 2);
  const auto hour = digitsAt(text, 11, 2);
  const auto minute = digitsAt(text, 14, 2);
  const auto second = digitsAt(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // Second 60 is refused, so leap seconds fail.
  if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // Catches a day the month lacks, such as day 31 in a 30-day month, and also month 0 or 13.
  if (!date.ok()) return std::nullopt;

  std::chrono::minutes offset{0};
  if (text.size() == 20) {
    if (text[19] != 'Z') return std::nullopt;
  } else {
    const char sign = text[19];
    const auto offsetHours = digitsAt(text, 20, 2);
    const auto offsetMinutes = digitsAt(text, 22, 2);
    if ((sign != '+' && sign != '-') || !offsetHours || !offsetMinutes || *offsetMinutes > 59) return std::nullopt;
    // The offset in minutes: "+0230" is 150.
    offset = std::chrono::hours(*offsetHours) + std::chrono::minutes(*offsetMinutes);
    if (sign == '-') offset = -offset;
  }
  const auto local = std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
                     std::chrono::seconds(*second);
  // Subtracting the offset gives UTC: 12:00:00+0200 becomes 10:00:00, and 12:00:00-0130 becomes
  // 13:30:00.
  return platform::StoreDate(local - offset);
}

}  // namespace tovalune
