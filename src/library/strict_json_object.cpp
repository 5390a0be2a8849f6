/*
 * Reads typed values out of one JSON object and records the first failure in `ok_`, returning
 * defaults afterwards. Every lookup goes through `optional`, which checks `ok_` first, so once
 * failed every later read finds nothing. The object is held by pointer, so the JSON value must
 * outlive the reader. Also parses and writes the "yyyy-MM-dd" day format used for dates.
 */
#include "library/strict_json_object.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace tovalune {
namespace {

// 2^63: doubles at or beyond it do not fit a signed 64-bit number.
constexpr double kWholeNumberLimit = 9223372036854775808.0;

// Accepts ASCII digits only, and empty text gives 0. Callers pass fixed slices of at most four
// characters, so the int cannot overflow.
std::optional<int> digits(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Expects a single digit, 0 to 9.
char digitCharacter(int value) { return static_cast<char>('0' + value); }

}  // namespace

// A non-object leaves `object_` null; `optional` checks `ok_` before dereferencing it.
StrictJsonObject::StrictJsonObject(const nlohmann::json& value) {
  if (value.is_object()) {
    object_ = &value;
  } else {
    ok_ = false;
  }
}

const nlohmann::json* StrictJsonObject::optional(std::string_view key) {
  if (!ok_) return nullptr;
  const auto found = object_->find(key);
  // Absent and null keys both give nullptr here; only `required` turns that into a failure.
  if (found == object_->end() || found->is_null()) return nullptr;
  return &*found;
}

const nlohmann::json* StrictJsonObject::required(std::string_view key) {
  const nlohmann::json* value = optional(key);
  // null for a required key is a wrong type, as an absent key is a missing one.
  if (value == nullptr) ok_ = false;
  return value;
}

std::optional<std::string> StrictJsonObject::optionalText(std::string_view key) {
  const nlohmann::json* value = optional(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) {
    ok_ = false;
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::string StrictJsonObject::text(std::string_view key) {
  // The key is looked up twice: `required` fails on absence, then `optionalText` fails on a
  // non-string value.
  const bool present = required(key) != nullptr;
  return present ? optionalText(key).value_or(std::string()) : std::string();
}

std::int64_t StrictJsonObject::wholeNumber(std::string_view key) {
  const nlohmann::json* value = required(key);
  if (value == nullptr) return 0;
  // Unsigned values above the signed maximum, such as 18446744073709551615, fall through to the
  // failure below.
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(number);
    }
  } else if (value->is_number_integer()) {
    return value->get<std::int64_t>();
  } else if (value->is_number_float()) {
    const auto number = value->get<double>();
    // 128.0 gives 128, 1e19 is at or beyond 2^63 and fails, and -2^63 itself is allowed because a
    // double holds it exactly.
    if (std::isfinite(number) && std::trunc(number) == number && number >= -kWholeNumberLimit &&
        number < kWholeNumberLimit) {
      return static_cast<std::int64_t>(number);
    }
  }
  ok_ = false;
  return 0;
}

std::optional<bool> StrictJsonObject::optionalBoolean(std::string_view key) {
  const nlohmann::json* value = optional(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) {
    ok_ = false;
    return std::nullopt;
  }
  return value->get<bool>();
}

bool StrictJsonObject::boolean(std::string_view key) {
  const bool present = required(key) != nullptr;
  // An absent key gives false, and `required` has already marked the reading failed.
  return present && optionalBoolean(key).value_or(false);
}

std::vector<std::string> StrictJsonObject::textList(std::string_view key) {
  std::vector<std::string> texts;
  for (const nlohmann::json* element : list(key)) {
    // One non-string element fails the whole list and returns it empty, not partly filled.
    if (!element->is_string()) {
      ok_ = false;
      return {};
    }
    texts.push_back(element->get<std::string>());
  }
  return texts;
}

std::optional<net::Url> StrictJsonObject::optionalURL(std::string_view key) {
  const auto written = optionalText(key);
  if (!written) return std::nullopt;
  // Empty text is treated as an invalid URL, so a present but empty optional key fails. An absent
  // or null key stays fine.
  auto url = written->empty() ? std::nullopt : net::Url::parse(*written);
  if (!url) ok_ = false;
  return url;
}

net::Url StrictJsonObject::url(std::string_view key) {
  // `required` checks presence, then `optionalURL` does the type check and the parse.
  if (required(key) == nullptr) return {};
  return optionalURL(key).value_or(net::Url());
}

platform::StoreDate StrictJsonObject::dayDate(std::string_view key) {
  const std::string written = text(key);
  // A missing or mistyped key, or any earlier failure, returns the distant past without parsing.
  if (!ok_) return platform::kDistantPast;
  const auto date = parseDayDate(written);
  if (!date) ok_ = false;
  return date.value_or(platform::kDistantPast);
}

std::vector<const nlohmann::json*> StrictJsonObject::list(std::string_view key) {
  const nlohmann::json* value = required(key);
  if (value == nullptr) return {};
  if (!value->is_array()) {
    ok_ = false;
    return {};
  }
  std::vector<const nlohmann::json*> elements;
  elements.reserve(value->size());
  // The pointers point into the JSON value and stay valid only while it lives.
  for (const auto& element : *value) elements.push_back(&element);
  return elements;
}

std::optional<platform::StoreDate> parseDayDate(std::string_view text) {
  // The length and both dashes are fixed, so "2025-2-01" (nine characters) fails here.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = digits(text.substr(0, 4));
  const auto month = digits(text.substr(5, 2));
  const auto day = digits(text.substr(8, 2));
  // Year 0 is rejected. `date.ok()` then rejects month 13 or "2025-02-30" but accepts
  // "2024-02-29".
  if (!year || !month || !day || *year < 1) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  if (!date.ok()) return std::nullopt;
  // `sys_days` counts from 1970 in UTC, giving midnight at the start of that day.
  return platform::StoreDate{std::chrono::sys_days{date}};
}

std::string formatDayDate(platform::StoreDate date) {
  // `floor` rounds times before 1970 down to the earlier day instead of toward zero.
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(date)};
  const int year = static_cast<int>(day.year());
  const auto month = static_cast<int>(static_cast<unsigned>(day.month()));
  const auto dayOfMonth = static_cast<int>(static_cast<unsigned>(day.day()));
  std::string text;
  if (year < 0 || year > 9999) return text;  // outside the format; not written by this program
  // Each field is zero-padded by digit: year 25, March 7 gives "0025-03-07".
  text += digitCharacter(year / 1000);
  text += digitCharacter(year / 100 % 10);
  text += digitCharacter(year / 10 % 10);
  text += digitCharacter(year % 10);
  text += '-';
  text += digitCharacter(month / 10);
  text += digitCharacter(month % 10);
  text += '-';
  text += digitCharacter(dayOfMonth / 10);
  text += digitCharacter(dayOfMonth % 10);
  return text;
}

}  // namespace tovalune
