#pragma once

// Search matches as list filters and completing fields do them: letter case is ignored by
// the user's locale's case rules (ICU's default locale); accents and other marks count.

#include <string_view>

namespace tovalune::text {

// `text` contains `search`; an empty `search` is found nowhere.
bool localizedCaseInsensitiveContains(std::string_view text, std::string_view search);

// `text` begins with `prefix`; every text begins with an empty one.
bool localizedCaseInsensitiveHasPrefix(std::string_view text, std::string_view prefix);

}  // namespace tovalune::text
