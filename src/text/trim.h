#pragma once

// Trimming of UTF-8 text at both ends by Unicode character classes.
// Invalid UTF-8 in the input comes out as U+FFFD.

#include <string>
#include <string_view>

namespace tovalune::text {

// Removes leading and trailing white space without line breaks: general category Zs
// and the tab (see isWhitespace in code_points.h).
std::string trimWhitespace(std::string_view text);

// Removes leading and trailing white space and line breaks: general category Z*, the
// tab, U+000A..U+000D and U+0085 (see isWhitespaceOrNewline).
std::string trimWhitespaceAndNewlines(std::string_view text);

// Removes leading and trailing code points that are in `set`.
std::string trimCharacters(std::string_view text, std::u32string_view set);

}  // namespace tovalune::text
