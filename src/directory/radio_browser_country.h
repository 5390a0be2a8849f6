#pragma once

// The countries a directory search can be limited to, named in the user's language,
// and the rule by which a typed country text picks one of them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune {

struct RadioBrowserCountry {
  // ISO 3166 region code, upper case.
  std::string code;
  // The region's name in the locale the list was made for.
  std::string name;

  const std::string& id() const { return code; }

  // Every ISO region with a name in `locale` (an ICU id such as "de_DE"), sorted by name
  // for display; regions with equal names keep ISO order. Made once per locale and run.
  static const std::vector<RadioBrowserCountry>& all(const std::string& locale);
  // The same for the user's locale.
  static const std::vector<RadioBrowserCountry>& all();

  // `locale`'s name for a region code; nothing when the locale has none.
  static std::optional<std::string> regionName(std::string_view code, const std::string& locale);
  // A typed country text made ready for matching(): trimmed and folded in `locale`.
  static std::string foldedForMatching(std::string_view text, const std::string& locale);

  // True when `foldedText` is this country's code or name, or its name in
  // `fallbackLocale`, folded in `locale`.
  bool matching(std::string_view foldedText, const std::string& fallbackLocale, const std::string& locale) const;

  friend bool operator==(const RadioBrowserCountry&, const RadioBrowserCountry&) = default;
};

}  // namespace tovalune
