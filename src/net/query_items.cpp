// Query items: the name=value pairs of a query, joined by "&".

#include <algorithm>

#include "net/percent_encoding.h"
#include "net/url.h"
#include "text/code_points.h"

namespace tovalune::net {
namespace {

// Calls `visit` with the name and optional value of each non-empty "&"-separated piece; the split
// is at the first "=", so "a=b=c" gives name "a" and value "b=c".
template <typename Visit>
void forEachPiece(std::string_view query, Visit&& visit) {
  std::size_t start = 0;
  // "<=" lets the text after a final "&" be looked at: for "a&" the pieces are "a", then the empty
  // piece at start 2 (skipped), then start 3 ends the loop. An empty query gives no pieces.
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view piece = query.substr(start, end - start);
    if (!piece.empty()) {
      const std::size_t equals = piece.find('=');
      visit(piece.substr(0, equals),
            equals == std::string_view::npos ? std::nullopt : std::optional(piece.substr(equals + 1)));
    }
    start = end + 1;
  }
}

}  // namespace

std::string encodeQueryItems(const std::vector<QueryItem>& items) {
  std::string result;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const QueryItem& item = items[i];
    // "&" only goes between items, so an empty list gives an empty string.
    if (i > 0) result += '&';
    result += percentEncode(item.name, urlQueryValueAllowed);
    // An item without a value is written as its bare name, so "?flag" stays distinct from
    // "?flag=".
    if (item.value) result += "=" + percentEncode(*item.value, urlQueryValueAllowed);
  }
  return result;
}

std::optional<std::vector<QueryItem>> decodeQueryItems(std::string_view query) {
  std::vector<QueryItem> items;
  bool valid = true;
  forEachPiece(query, [&](std::string_view name, std::optional<std::string_view> value) {
    auto decodedName = percentDecode(name);
    auto decodedValue = value ? percentDecode(*value) : std::nullopt;
    if (!decodedName || (value && !decodedValue)) {
      // One bad piece makes the whole query invalid; later pieces are still visited, but the
      // result is dropped.
      valid = false;
      return;
    }
    items.push_back(QueryItem{std::move(*decodedName), std::move(decodedValue)});
  });
  if (!valid) return std::nullopt;
  return items;
}

std::vector<QueryItem> Url::queryItems() const {
  std::vector<QueryItem> items;
  if (!query_) return items;
  // Unlike decodeQueryItems this never fails: a malformed escape keeps its encoded text, and
  // invalid UTF-8 is replaced.
  const auto lossy = [](std::string_view encoded) {
    return text::replaceInvalidUtf8(percentDecodeBytes(encoded).value_or(std::string(encoded)));
  };
  forEachPiece(*query_, [&](std::string_view name, std::optional<std::string_view> value) {
    items.push_back(QueryItem{lossy(name), value ? std::optional(lossy(*value)) : std::nullopt});
  });
  return items;
}

Url Url::withQueryItems(const std::vector<QueryItem>& items) const {
  Url copy = *this;
  // No grammar check is needed: the encoding only produces query-value characters, "%XX", "&" and
  // "=", all of which are valid in a query.
  copy.query_ = encodeQueryItems(items);
  return copy;
}

}  // namespace tovalune::net
