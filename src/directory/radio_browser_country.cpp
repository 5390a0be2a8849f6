/*
 * Builds, caches and matches the countries a directory search can be limited to. makeList() walks
 * ICU's ISO region codes, keeps those the locale can name, and sorts them by localized name. all()
 * keeps one list per locale for the rest of the process and hands out references to it. matching()
 * compares an already folded text with a country's code, its name and its name in a fallback
 * locale, all folded in one locale, so callers fold their text with foldedForMatching() first.
 */
#include "directory/radio_browser_country.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include <unicode/locid.h>
#include <unicode/uloc.h>

#include "directory/radio_browser_station_group.h"
#include "text/case.h"
#include "text/icu_text.h"
#include "text/localized_compare.h"
#include "text/trim.h"

namespace tovalune {
namespace {

// The options ask for case and accents to be ignored, so texts that differ only in those fold
// alike.
std::string foldedIn(std::string_view text, const std::string& locale) {
  return text::folded(text, {.caseInsensitive = true, .diacriticInsensitive = true, .locale = locale});
}

std::vector<RadioBrowserCountry> makeList(const std::string& locale) {
  std::vector<RadioBrowserCountry> countries;
  // ICU returns a null-terminated array of region codes; the loop stops at the null entry.
  for (const char* const* code = uloc_getISOCountries(); *code != nullptr; ++code) {
    if (auto name = RadioBrowserCountry::regionName(*code, locale)) {
      countries.push_back({text::uppercased(*code), std::move(*name)});
    }
  }
  // A stable sort keeps ISO order for regions whose names compare equal.
  std::stable_sort(countries.begin(), countries.end(), [&locale](const auto& a, const auto& b) {
    return text::localizedStandardCompare(a.name, b.name, locale) < 0;
  });
  return countries;
}

}  // namespace

const std::vector<RadioBrowserCountry>& RadioBrowserCountry::all(const std::string& locale) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<const std::vector<RadioBrowserCountry>>> lists;
  const std::lock_guard lock(mutex);
  // operator[] inserts an empty pointer for a new locale, and the next line fills it. The lock
  // covers both, so a list is built once per locale. The list is never replaced, so returned
  // references stay valid.
  auto& list = lists[locale];
  if (!list) list = std::make_unique<const std::vector<RadioBrowserCountry>>(makeList(locale));
  return *list;
}

const std::vector<RadioBrowserCountry>& RadioBrowserCountry::all() {
  // Kept for the run: a later change of the user's locale shows at the next launch.
  static const std::string locale = RadioBrowserStationGroup::userLocale();
  return all(locale);
}

std::optional<std::string> RadioBrowserCountry::regionName(std::string_view code, const std::string& locale) {
  const std::string region(code);
  icu::UnicodeString name;
  // A locale with an empty language and only a region names the region itself; the display locale
  // chooses the language of that name.
  icu::Locale("", region.c_str()).getDisplayCountry(icu::Locale(locale.c_str()), name);
  std::string result = text::detail::fromIcu(name);
  // ICU answers with the code itself when it has no name.
  if (result.empty() || text::uppercased(result) == text::uppercased(region)) return std::nullopt;
  return result;
}

std::string RadioBrowserCountry::foldedForMatching(std::string_view text, const std::string& locale) {
  return foldedIn(text::trimWhitespaceAndNewlines(text), locale);
}

bool RadioBrowserCountry::matching(std::string_view foldedText, const std::string& fallbackLocale,
                                   const std::string& locale) const {
  // The code is folded too, so a typed "de" matches "DE".
  if (foldedForMatching(code, locale) == foldedText) return true;
  if (foldedForMatching(name, locale) == foldedText) return true;
  // The fallback name is looked up on each call. It is folded in `locale`, not in the fallback
  // locale.
  const auto fallbackName = regionName(code, fallbackLocale);
  return fallbackName && foldedForMatching(*fallbackName, locale) == foldedText;
}

}  // namespace tovalune
