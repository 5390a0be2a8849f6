#pragma once

// The Apple Music storefront (catalog region) of a locale.

#include <optional>
#include <string>
#include <string_view>

namespace tovalune::recognition {

// The locale's region lower-cased ("us" for "en_US.UTF-8" or "en-US"), when it is exactly
// two ASCII letters; none without a region or for a numeric region ("es-419").
// `localeName` is a POSIX locale name (language_REGION.codeset@modifier) or a BCP 47 tag;
// the shell passes QLocale::system().name().
std::optional<std::string> appleMusicStorefront(std::string_view localeName);

}  // namespace tovalune::recognition
