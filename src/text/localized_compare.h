#pragma once

// Ordering of texts for display, as file browsers sort names: by the collation rules of
// a locale, with runs of digits compared by their numeric value ("Radio 2" before
// "Radio 10").

#include <string>
#include <string_view>

namespace tovalune::text {

// Negative when `a` sorts before `b`, zero when they compare equal, positive after.
// `locale` is an ICU locale id ("en_US", "de_DE"); empty means the root rules.
int localizedStandardCompare(std::string_view a, std::string_view b, const std::string& locale);

}  // namespace tovalune::text
