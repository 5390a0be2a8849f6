#pragma once

// Conversions between UTF-8 std::string and ICU's UTF-16 strings, shared by the
// text functions. Not part of the public surface of this folder.

#include <string>
#include <string_view>

#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace tovalune::text::detail {

// Ill-formed UTF-8 becomes U+FFFD. Texts longer than ICU can index (2 GiB) throw
// std::length_error.
icu::UnicodeString toIcu(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string fromIcu(const icu::UnicodeString& text);

// Closes a UText held in a std::unique_ptr.
struct UTextCloser {
  void operator()(UText* text) const { utext_close(text); }
};

}  // namespace tovalune::text::detail
