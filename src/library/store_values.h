#pragma once

// Conversions between the records' attribute types and the store's values: Booleans
// are 0 or 1, dates are microseconds since 1970, absent optionals are std::monostate.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/store_date.h"
#include "platform/store/store_value.h"

namespace tovalune {

using platform::kDistantPast;
using platform::StoreDate;

inline platform::StoreValue toStoreValue(std::string value) { return value; }
inline platform::StoreValue toStoreValue(const char* value) { return std::string(value); }
inline platform::StoreValue toStoreValue(std::int64_t value) { return value; }
inline platform::StoreValue toStoreValue(bool value) { return std::int64_t{value ? 1 : 0}; }
inline platform::StoreValue toStoreValue(double value) { return value; }
inline platform::StoreValue toStoreValue(StoreDate value) { return value.time_since_epoch().count(); }
inline platform::StoreValue toStoreValue(std::vector<std::string> value) { return value; }

template <class T>
platform::StoreValue toStoreValue(std::optional<T> value) {
  if (!value) return platform::StoreValue{};
  return toStoreValue(std::move(*value));
}

// The text a stored value holds; nothing when it is absent (or not text).
inline std::optional<std::string> optionalTextFromStoreValue(platform::StoreValue value) {
  auto* text = std::get_if<std::string>(&value);
  if (text == nullptr) return std::nullopt;
  return std::move(*text);
}

inline StoreDate storeDateFromMicroseconds(std::int64_t microseconds) {
  return StoreDate{std::chrono::microseconds{microseconds}};
}

}  // namespace tovalune
