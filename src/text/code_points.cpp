/*
 * Converts between UTF-8 and code points and classifies code points by ICU properties. Decoding
 * always goes through forEachCodePoint, so toCodePoints, isValidUtf8 and replaceInvalidUtf8 judge
 * and replace ill-formed input the same way. Encoding goes through appendUtf8, which swaps
 * anything that is not a Unicode scalar value for U+FFFD.
 */
#include "text/code_points.h"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tovalune::text {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Calls `visit(codePoint, isWellFormed)` for each code point; an ill-formed sequence is
// reported once, as U+FFFD, with the ICU/WHATWG maximal-subpart rule.
template <typename Visit>
void forEachCodePoint(std::string_view text, Visit&& visit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t index = 0;
  while (index < length) {
    UChar32 c = 0;
    // U8_NEXT moves index past one sequence, or past its maximal ill-formed subpart with c
    // negative; bytes E2 82 41 give one U+FFFD for E2 82, then 'A'.
    U8_NEXT(bytes, index, length, c);
    if (c < 0) {
      visit(kReplacementCharacter, false);
    } else {
      visit(static_cast<char32_t>(c), true);
    }
  }
}

void appendUtf8(std::string& out, char32_t c) {
  // Surrogates and values above U+10FFFF are replaced first, so the encoded bytes are always
  // well-formed.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // For U+00E9: c >> 6 is 3, giving C3; c & 0x3F is 0x29, giving A9, so the output is C3 A9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool inCategories(char32_t c, std::uint32_t mask) {
  // U_GET_GC_MASK gives the single bit of c's general category, so a mask of several categories
  // tests membership in any of them.
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & mask) != 0;
}

}  // namespace

std::u32string toCodePoints(std::string_view text) {
  std::u32string result;
  // Each code point, and each replaced subpart, uses at least one byte, so the byte count bounds
  // the result.
  result.reserve(text.size());
  forEachCodePoint(text, [&](char32_t c, bool) { result.push_back(c); });
  return result;
}

std::string fromCodePoints(std::u32string_view codePoints) {
  std::string result;
  result.reserve(codePoints.size());
  for (const char32_t c : codePoints) appendUtf8(result, c);
  return result;
}

bool isValidUtf8(std::string_view text) {
  bool valid = true;
  // Scanning continues past the first error, and one ill-formed sequence makes the result false.
  forEachCodePoint(text, [&](char32_t, bool wellFormed) { valid = valid && wellFormed; });
  return valid;
}

std::string replaceInvalidUtf8(std::string_view text) {
  // Valid text is copied as is, without decoding and re-encoding.
  if (isValidUtf8(text)) return std::string(text);
  std::string result;
  // Each replacement writes three bytes for a subpart that may be one byte, so the result can
  // outgrow this reserve.
  result.reserve(text.size() + 8);
  forEachCodePoint(text, [&](char32_t c, bool) { appendUtf8(result, c); });
  return result;
}

// Uses the Alphabetic property rather than category L, so "Ⅻ" (Nl) is both a letter and a number.
bool isLetter(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool isNumber(char32_t c) { return inCategories(c, U_GC_N_MASK); }

bool hasNumericType(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetterOrNumber(char32_t c) { return isLetter(c) || isNumber(c); }

bool isAlphanumeric(char32_t c) { return inCategories(c, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK); }

// The tab is category Cc, not Zs, so it is added by hand.
bool isWhitespace(char32_t c) { return c == U'\t' || inCategories(c, U_GC_ZS_MASK); }

bool isWhitespaceOrNewline(char32_t c) {
  // U+000A..U+000D and U+0085 are Cc and are listed by hand; U+2028 and U+2029 fall in Z through
  // Zl and Zp.
  return c == U'\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85 || inCategories(c, U_GC_Z_MASK);
}

bool isPunctuation(char32_t c) { return inCategories(c, U_GC_P_MASK); }

bool isSymbol(char32_t c) { return inCategories(c, U_GC_S_MASK); }

}  // namespace tovalune::text
