#pragma once

// Control characters in the Unicode sense: general category Cc (C0, DEL, C1) and Cf
// (format characters such as U+200B, U+200E and U+FEFF).

#include <string>
#include <string_view>

namespace tovalune::text {

bool isControlCharacter(char32_t c);

// The text with every C0 or C1 control and DEL (general category Cc) replaced by a space,
// for surfaces that show one line of outside text: no escape sequence, line break or bell
// gets through. Format characters stay: emoji sequences and bidirectional text need them.
// Ill-formed UTF-8 becomes U+FFFD.
std::string replacingControlCodes(std::string_view text);

}  // namespace tovalune::text
