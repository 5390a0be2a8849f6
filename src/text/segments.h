#pragma once

// Splitting UTF-8 text into user-perceived characters and words (ICU break iterators,
// root locale). Invalid UTF-8 comes out as U+FFFD.

#include <string>
#include <string_view>
#include <vector>

namespace tovalune::text {

// Extended grapheme clusters, in order: "e" + U+0301 is one element, as is a flag or
// an emoji ZWJ sequence. Concatenated they give the (repaired) input back.
std::vector<std::string> graphemes(std::string_view text);

// Words by Unicode word-break rules ("don't" and "3.14" stay whole), keeping only the
// segments that contain a letter or a number (isLetterOrNumber).
std::vector<std::string> words(std::string_view text);

// The maximal runs of grapheme clusters whose first code point isLetter or
// hasNumericType, in order; every other cluster separates ("don't" -> "don", "t").
std::vector<std::string> letterOrNumberRuns(std::string_view text);

}  // namespace tovalune::text
