/*
 * Tests code points for category Cc or Cf, and blanks Cc ones in text by decoding, replacing and
 * re-encoding.
 */
#include "text/control_characters.h"

#include <unicode/uchar.h>

#include "text/code_points.h"

namespace tovalune::text {

bool isControlCharacter(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_CC_MASK | U_GC_CF_MASK)) != 0;
}

std::string replacingControlCodes(std::string_view text) {
  std::u32string codePoints = toCodePoints(text);
  for (char32_t& c : codePoints) {
    // These ranges are exactly category Cc; Cf such as U+200B stays.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = U' ';
  }
  return fromCodePoints(codePoints);
}

}  // namespace tovalune::text
