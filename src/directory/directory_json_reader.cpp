/*
 * Every read goes through value(), which returns null once a failure is stored, so the first
 * broken key stays the reported one and later reads give defaults. The required readers call
 * value() with required set to catch missing or null keys, then reuse the optional readers for the
 * type check.
 */
#include "directory/directory_json_reader.h"

#include <cmath>
#include <limits>

namespace tovalune {
namespace {

// 2^63: doubles at or beyond it do not fit a signed 64-bit number.
constexpr double kIntegerLimit = 9223372036854775808.0;

std::optional<std::int64_t> wholeNumber(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // Values above the int64 maximum are refused, not wrapped.
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const auto number = value.get<double>();
    // 128.0 passes. The range is half-open because -2^63 fits an int64 and 2^63 does not; NaN and
    // infinities fail isfinite.
    if (std::isfinite(number) && std::trunc(number) == number && number >= -kIntegerLimit && number < kIntegerLimit) {
      return static_cast<std::int64_t>(number);
    }
  }
  return std::nullopt;
}

}  // namespace

DirectoryJsonReader::DirectoryJsonReader(const nlohmann::json& element) {
  if (element.is_object()) {
    // Only a pointer is kept, so the element must outlive the reader. For a non-object, the stored
    // failure stops value() from using the null pointer.
    element_ = &element;
  } else {
    failure_ = "an element is not an object";
  }
}

const std::string& DirectoryJsonReader::failure() const {
  static const std::string none;
  return failure_ ? *failure_ : none;
}

void DirectoryJsonReader::fail(std::string_view key, std::string_view problem) {
  // Key bitrate with problem "is missing" gives: "bitrate" is missing.
  if (!failure_) failure_ = "\"" + std::string(key) + "\" " + std::string(problem);
}

const nlohmann::json* DirectoryJsonReader::value(std::string_view key, bool required) {
  if (failure_) return nullptr;
  const auto found = element_->find(key);
  if (found == element_->end()) {
    if (required) fail(key, "is missing");
    return nullptr;
  }
  if (found->is_null()) {
    if (required) fail(key, "is null");
    return nullptr;
  }
  return &*found;
}

std::optional<std::string> DirectoryJsonReader::optionalText(std::string_view key) {
  const nlohmann::json* found = value(key, false);
  if (found == nullptr) return std::nullopt;
  if (!found->is_string()) {
    fail(key, "is not a string");
    return std::nullopt;
  }
  return found->get<std::string>();
}

std::string DirectoryJsonReader::text(std::string_view key) {
  if (value(key, true) == nullptr) return {};
  // Presence was checked above, so optionalText only checks the type; after a type failure the
  // text is empty.
  return optionalText(key).value_or(std::string());
}

std::optional<std::int64_t> DirectoryJsonReader::optionalInteger(std::string_view key) {
  const nlohmann::json* found = value(key, false);
  if (found == nullptr) return std::nullopt;
  const auto number = wholeNumber(*found);
  if (!number) fail(key, "is not an integer");
  return number;
}

std::int64_t DirectoryJsonReader::integer(std::string_view key) {
  if (value(key, true) == nullptr) return 0;
  return optionalInteger(key).value_or(0);
}

}  // namespace tovalune
