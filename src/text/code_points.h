#pragma once

// UTF-8 <-> code points and per-code-point Unicode classes (ICU properties).

#include <string>
#include <string_view>

namespace tovalune::text {

// Decodes UTF-8; every ill-formed sequence (maximal subpart, as ICU and WHATWG do)
// becomes one U+FFFD.
std::u32string toCodePoints(std::string_view text);
// Encodes code points; surrogates and values above U+10FFFF become U+FFFD.
std::string fromCodePoints(std::u32string_view codePoints);

bool isValidUtf8(std::string_view text);
// The text with every ill-formed sequence replaced by U+FFFD; valid text is unchanged.
std::string replaceInvalidUtf8(std::string_view text);

// Alphabetic property (letters, letter numbers such as Roman numerals, and the
// vowel signs of scripts that need them).
bool isLetter(char32_t c);
// General category N* (Nd, Nl, No): "7", "Ⅻ", "½", U+1D7D8.
bool isNumber(char32_t c);
// Numeric_Type is decimal, digit or numeric; also true for CJK numerals such as "五".
bool hasNumericType(char32_t c);
// isLetter || isNumber.
bool isLetterOrNumber(char32_t c);
// General categories L*, M* and N* (the classic "alphanumerics" set).
bool isAlphanumeric(char32_t c);
// General category Zs and the tab: blanks without line breaks.
bool isWhitespace(char32_t c);
// General category Z*, the tab, U+000A..U+000D and U+0085 (the Unicode White_Space set).
bool isWhitespaceOrNewline(char32_t c);
// General category P*.
bool isPunctuation(char32_t c);
// General category S*.
bool isSymbol(char32_t c);

}  // namespace tovalune::text
