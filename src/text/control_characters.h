#pragma once

// Control characters in the Unicode sense: general category Cc (C0, DEL, C1) and Cf
// (format characters such as U+200B, U+200E and U+FEFF).

namespace tovalune::text {

bool isControlCharacter(char32_t c);

}  // namespace tovalune::text
