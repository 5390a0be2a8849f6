#pragma once

// Strict reading of one JSON object of a bundled resource: a required key that is
// absent, or any key whose value has the wrong type, marks the reading failed; an
// optional key may be absent or null. Unknown keys are ignored. The readers return a
// default value once failed; check ok() at the end.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/url.h"
#include "platform/store/store_date.h"

namespace tovalune {

class StrictJsonObject {
 public:
  // Failed unless `value` is an object.
  explicit StrictJsonObject(const nlohmann::json& value);

  bool ok() const { return ok_; }
  void fail() { ok_ = false; }

  std::string text(std::string_view key);
  std::optional<std::string> optionalText(std::string_view key);
  // A JSON number without a fractional part that fits 64 bits (128 and 128.0 do;
  // 128.5 does not).
  std::int64_t wholeNumber(std::string_view key);
  bool boolean(std::string_view key);
  std::optional<bool> optionalBoolean(std::string_view key);
  std::vector<std::string> textList(std::string_view key);
  // A text that is a valid, non-empty URL reference.
  net::Url url(std::string_view key);
  std::optional<net::Url> optionalURL(std::string_view key);
  // A "yyyy-MM-dd" text (see parseDayDate).
  platform::StoreDate dayDate(std::string_view key);
  // The elements of a required list; empty once failed.
  std::vector<const nlohmann::json*> list(std::string_view key);

 private:
  const nlohmann::json* required(std::string_view key);
  const nlohmann::json* optional(std::string_view key);

  const nlohmann::json* object_ = nullptr;
  bool ok_ = true;
};

// A calendar day written "yyyy-MM-dd" (Gregorian, four-digit year from 0001) as the
// midnight that begins it in GMT; none for anything else, such as "2025-2-01" or
// "2025-02-30".
std::optional<platform::StoreDate> parseDayDate(std::string_view text);
// The day of `date` in GMT, written "yyyy-MM-dd".
std::string formatDayDate(platform::StoreDate date);

}  // namespace tovalune
