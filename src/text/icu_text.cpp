/*
 * Converts UTF-8 to ICU's UTF-16 strings and back; the other text functions use it to reach ICU.
 */
#include "text/icu_text.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include <unicode/stringpiece.h>

namespace tovalune::text::detail {

icu::UnicodeString toIcu(std::string_view text) {
  // ICU takes int32_t lengths, so a longer size would wrap in the cast below.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("text too long for ICU");
  }
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string fromIcu(const icu::UnicodeString& text) {
  std::string result;
  // toUTF8String appends, and result starts empty.
  text.toUTF8String(result);
  return result;
}

}  // namespace tovalune::text::detail
