#pragma once

// The search form of a text for the store's "contains, ignoring case and diacritics":
// text::folded with letter case, diacritics and width ignored, and C0 control
// characters (NUL, tab, line feed, ...) read as spaces. A search tests every row
// it scans, so the common text is folded without ICU: below U+0300 (Latin letters,
// digits, punctuation) folding works one character at a time and comes from a table;
// any other text goes through ICU whole.

#include <string>
#include <string_view>

namespace tovalune::platform {

std::string searchFolded(std::string_view text);

// The number of characters (code points) of a UTF-8 text.
std::size_t characterCount(std::string_view text);

// Name of the SQL function that gives searchFolded of a text (NULL for NULL); every
// store connection registers it.
inline constexpr const char* kSearchFoldedFunction = "tovalune_search_folded";

// Whether the search form of `haystack` contains `foldedNeedle`, itself a search form
// (searchFolded of the needle). An empty needle matches nothing.
bool searchFoldedContains(std::string_view haystack, std::string_view foldedNeedle);

}  // namespace tovalune::platform
