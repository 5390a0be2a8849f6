#pragma once

// Text reductions that the title-matching rules share: the folded form, the
// letters-and-digits form, bracket blanking, and comparisons by user-perceived
// character (grapheme cluster) rather than by byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace tovalune::recognition::title_text {

// Case- and diacritic-insensitive folding with no locale, then lower-casing; NFC, so
// equal texts are equal bytes.
std::string folded(std::string_view text);

// Only the characters that are letters or numbers, in order, without separators.
std::string lettersAndDigits(std::string_view text);

// Every parenthesised, square-bracketed or braced part (no nesting) replaced by a space.
std::string blankBrackets(std::string_view text);

std::size_t characterCount(std::string_view text);

// Prefix and substring tests that never split a character.
bool startsWithCharacters(std::string_view text, std::string_view prefix);
bool containsCharacters(std::string_view text, std::string_view part);

}  // namespace tovalune::recognition::title_text
