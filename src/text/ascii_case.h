#pragma once

// ASCII-only lower-casing, for protocol tokens (schemes, host names, media types, tags)
// that compare without regard to the case of A-Z only; every other byte stays.

#include <string>
#include <string_view>

namespace tovalune::text {

constexpr char asciiLowercased(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiLowercased(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = asciiLowercased(c);
  return result;
}

}  // namespace tovalune::text
