/*
 * Trims UTF-8 text by decoding it to code points, finding the first and the last code point the
 * predicate keeps, and re-encoding the span between them.
 */
#include "text/trim.h"

#include <algorithm>

#include "text/code_points.h"

namespace tovalune::text {
namespace {

template <typename Predicate>
std::string trimIf(std::string_view text, Predicate&& shouldTrim) {
  const std::u32string codePoints = toCodePoints(text);
  const auto first = std::find_if_not(codePoints.begin(), codePoints.end(), shouldTrim);
  // The backward search stops at `first`, so text made only of trimmed code points gives an empty
  // span, not a reversed one.
  const auto last = std::find_if_not(codePoints.rbegin(), std::make_reverse_iterator(first), shouldTrim).base();
  return fromCodePoints(std::u32string_view(codePoints.data() + (first - codePoints.begin()),
                                            static_cast<std::size_t>(last - first)));
}

}  // namespace

std::string trimWhitespace(std::string_view text) { return trimIf(text, isWhitespace); }

std::string trimWhitespaceAndNewlines(std::string_view text) { return trimIf(text, isWhitespaceOrNewline); }

std::string trimCharacters(std::string_view text, std::u32string_view set) {
  return trimIf(text, [set](char32_t c) { return set.find(c) != std::u32string_view::npos; });
}

}  // namespace tovalune::text
