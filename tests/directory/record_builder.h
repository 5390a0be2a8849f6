/*
 * Offers a chainable builder for RadioBrowserStation test records. Each setter changes one field
 * and returns the builder, and the builder converts to a station record.
 */
#pragma once

// Directory records for tests: a valid record with a stream address, changed field by
// field.

#include <string>
#include <string_view>

#include "library/radio_browser_station.h"
#include "net/url.h"

namespace tovalune::directory_test {

// Expects text that net::Url::parse accepts, since it takes value() straight from the parse
// result.
inline net::Url urlOf(std::string_view text) { return net::Url::parse(text).value(); }

struct RecordBuilder {
  RadioBrowserStation record;

  // The resolved address starts equal to the stream address. Until resolved() is called, grouping
  // sees both keys as one address.
  RecordBuilder(std::string uuid, std::string name, std::string_view streamURL) {
    record.stationUUID = std::move(uuid);
    record.name = std::move(name);
    record.streamURL = urlOf(streamURL);
    record.resolvedURL = record.streamURL;
  }
  RecordBuilder& resolved(std::string_view url) {
    record.resolvedURL = urlOf(url);
    return *this;
  }
  RecordBuilder& homepage(std::string_view url) {
    record.homepageURL = urlOf(url);
    return *this;
  }
  RecordBuilder& favicon(std::string_view url) {
    record.faviconURL = urlOf(url);
    return *this;
  }
  RecordBuilder& votes(std::int64_t value) {
    record.votes = value;
    return *this;
  }
  RecordBuilder& clicks(std::int64_t value) {
    record.clickCount = value;
    return *this;
  }
  RecordBuilder& bitrate(std::int64_t value) {
    record.bitrate = value;
    return *this;
  }
  RecordBuilder& checkedOK(bool value = true) {
    record.lastCheckOK = value;
    return *this;
  }
  RecordBuilder& tags(std::vector<std::string> value) {
    record.tags = std::move(value);
    return *this;
  }
  // The country code defaults to empty, so a country can be set by name alone.
  RecordBuilder& country(std::string value, std::string code = {}) {
    record.country = std::move(value);
    record.countryCode = std::move(code);
    return *this;
  }
  RecordBuilder& language(std::string value) {
    record.language = std::move(value);
    return *this;
  }
  RecordBuilder& codec(std::string value) {
    record.codec = std::move(value);
    return *this;
  }
  RecordBuilder& lastCheckOKAt(platform::StoreDate value) {
    record.lastCheckOKAt = value;
    return *this;
  }
  // Implicit conversion lets a builder chain stand wherever a RadioBrowserStation is expected,
  // such as in braced lists of records.
  operator RadioBrowserStation() const { return record; }
};

}  // namespace tovalune::directory_test
