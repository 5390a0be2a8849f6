#pragma once

// Unicode normalisation forms of UTF-8 text (ICU). Invalid UTF-8 comes out as U+FFFD.

#include <string>
#include <string_view>

namespace tovalune::text {

std::string nfc(std::string_view text);
std::string nfd(std::string_view text);
// Canonical equivalence: "é" precomposed equals "e" + U+0301.
bool equalNFC(std::string_view a, std::string_view b);

}  // namespace tovalune::text
