#pragma once

// Case mapping and folding of UTF-8 text (ICU). Invalid UTF-8 comes out as U+FFFD.

#include <string>
#include <string_view>

namespace tovalune::text {

// Full Unicode case mapping in the root locale (no language rules): "Straße" upper-cases
// to "STRASSE", "İ" lower-cases to "i̇" (i + U+0307).
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

struct FoldOptions {
  // Full Unicode case folding ("ß" -> "ss", "Σ"/"ς" -> "σ").
  bool caseInsensitive = true;
  // Drops nonspacing marks (Mn) after canonical decomposition ("é" -> "e"); letters
  // without a decomposition such as "ø" or "ł" stay.
  bool diacriticInsensitive = true;
  // Maps fullwidth and halfwidth forms to their normal width ("Ａ" -> "A", "ｶ" -> "カ").
  bool widthInsensitive = false;
  // ICU locale id whose case rules apply ("tr", "de_DE"); empty means no locale (root
  // rules). Only Turkic locales fold differently: "I" -> "ı", "İ" -> "i".
  std::string locale = {};
};

// Case- and diacritic-insensitive form for comparisons; the result is NFC.
std::string folded(std::string_view text,
                   const FoldOptions& options = {.caseInsensitive = true, .diacriticInsensitive = true});

}  // namespace tovalune::text
