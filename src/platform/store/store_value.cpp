/*
 * Orders StoreValues the way SQLite orders a binary-collated column, and converts text lists to
 * and from their JSON storage form. compareStoreValues ranks values by storage class first, then
 * compares numbers by value and text byte by byte. A list meeting text or another list is compared
 * as its encoded JSON, so it sorts as its stored text would.
 */
#include "platform/store/store_value.h"

#include <nlohmann/json.hpp>

namespace tovalune::platform {
namespace {

// SQLite's storage-class order: NULL < INTEGER/REAL < TEXT < BLOB.
int storageRank(const StoreValue& value) {
  // Relies on the variant's alternative order: index 0 is monostate, 1 and 2 are int64 and double,
  // and string and list share the last rank.
  switch (value.index()) {
    case 0:
      return 0;
    case 1:
    case 2:
      return 1;
    default:
      return 2;
  }
}

// Two integers compare exactly. Any other pair is converted to double, so int64 3 and 3.0 are
// equivalent.
std::weak_ordering compareNumbers(const StoreValue& a, const StoreValue& b) {
  if (const auto* x = std::get_if<std::int64_t>(&a)) {
    if (const auto* y = std::get_if<std::int64_t>(&b)) return *x <=> *y;
  }
  const auto asDouble = [](const StoreValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    return std::get<double>(v);
  };
  const double x = asDouble(a);
  const double y = asDouble(b);
  if (x < y) return std::weak_ordering::less;
  if (y < x) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

std::string textOf(const StoreValue& value) {
  if (const auto* list = std::get_if<StoreTextList>(&value)) return encodeTextList(*list);
  return std::get<std::string>(value);
}

}  // namespace

std::weak_ordering compareStoreValues(const StoreValue& a, const StoreValue& b) {
  const int rankA = storageRank(a);
  const int rankB = storageRank(b);
  if (rankA != rankB) return rankA <=> rankB;
  if (rankA == 0) return std::weak_ordering::equivalent;
  if (rankA == 1) return compareNumbers(a, b);
  // std::string compares like memcmp (char_traits<char> compares as unsigned char),
  // which is SQLite's binary collation.
  const auto* textA = std::get_if<std::string>(&a);
  const auto* textB = std::get_if<std::string>(&b);
  // A list is encoded only when a side is not plain text. The list ["a"] against the text "b"
  // compares the JSON ["a"] with b, and '[' (0x5B) sorts below 'b' (0x62).
  const int order = textA != nullptr && textB != nullptr ? textA->compare(*textB) : textOf(a).compare(textOf(b));
  return order <=> 0;
}

std::string encodeTextList(const StoreTextList& list) {
  const nlohmann::json array(list);
  // Written compact, without escaping non-ASCII; invalid UTF-8 is replaced instead of throwing.
  return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

StoreTextList decodeTextList(std::string_view text) {
  // With exceptions off, malformed input parses to a discarded value, which is not an array and so
  // yields an empty list.
  const auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  StoreTextList list;
  if (!parsed.is_array()) return list;
  for (const auto& element : parsed) {
    // A single non-string element discards the whole list: ["a", 1] reads as an empty list, not as
    // ["a"].
    if (!element.is_string()) return {};
    list.push_back(element.get<std::string>());
  }
  return list;
}

}  // namespace tovalune::platform
