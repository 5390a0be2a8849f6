#pragma once

// One attribute value as the store keeps it. The attribute's type (store_schema.h) says
// which alternative a value holds: text and references are text, integers, Booleans
// (0 or 1) and dates (microseconds since 1970) are 64-bit integers, reals are doubles,
// lists of text are lists. An absent optional value is std::monostate.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovalune::platform {

using StoreTextList = std::vector<std::string>;
using StoreValue = std::variant<std::monostate, std::int64_t, double, std::string, StoreTextList>;

inline bool isNull(const StoreValue& value) { return std::holds_alternative<std::monostate>(value); }

// The order SQLite gives values of a column with binary collation: absent first, then
// numbers (integers and reals compared by value), then text byte by byte. Lists compare
// as their stored text does. Sorting in memory uses this so that it agrees with the
// order of the same rows read from the store.
std::weak_ordering compareStoreValues(const StoreValue& a, const StoreValue& b);

// Lists are stored as a JSON array of strings.
std::string encodeTextList(const StoreTextList& list);
// Anything that is not a JSON array of strings reads as an empty list.
StoreTextList decodeTextList(std::string_view text);

}  // namespace tovalune::platform
