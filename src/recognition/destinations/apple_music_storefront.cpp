#include "recognition/destinations/apple_music_storefront.h"

#include <vector>

namespace tovalune::recognition {
namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool allOf(std::string_view text, bool (*test)(char)) {
  for (const char c : text) {
    if (!test(c)) return false;
  }
  return true;
}

// The region subtag: the first subtag after the language that is two letters or three
// digits (a four-letter script subtag may come first: "zh-Hant-TW").
std::optional<std::string_view> regionSubtag(std::string_view localeName) {
  // POSIX names carry a codeset and a modifier that are no part of the region.
  localeName = localeName.substr(0, localeName.find_first_of(".@"));
  std::vector<std::string_view> subtags;
  while (!localeName.empty()) {
    const auto separator = localeName.find_first_of("_-");
    subtags.push_back(localeName.substr(0, separator));
    if (separator == std::string_view::npos) break;
    localeName.remove_prefix(separator + 1);
  }
  for (std::size_t i = 1; i < subtags.size(); ++i) {
    const std::string_view subtag = subtags[i];
    if (subtag.size() == 2 && allOf(subtag, isAsciiLetter)) return subtag;
    if (subtag.size() == 3 && allOf(subtag, isAsciiDigit)) return subtag;
    if (subtag.size() == 4 && allOf(subtag, isAsciiLetter)) continue;
    break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> appleMusicStorefront(std::string_view localeName) {
  const auto region = regionSubtag(localeName);
  if (!region || region->size() != 2 || !allOf(*region, isAsciiLetter)) return std::nullopt;
  std::string storefront(*region);
  for (char& c : storefront) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return storefront;
}

}  // namespace tovalune::recognition
