/*
 * Checks the country list that RadioBrowserCountry gives for a locale, and how typed text is
 * matched to a country code. Names follow the locale, and typed codes and names match after locale
 * folding.
 */
#include <gtest/gtest.h>

#include "directory/radio_browser_country.h"

namespace tovalune {
namespace {

// Folds the typed text once, then returns the code of the first country in the locale's list that
// accepts it. "en_US" is always passed as the second locale argument.
std::optional<std::string> matchedCode(std::string_view typed, const std::string& locale) {
  const std::string folded = RadioBrowserCountry::foldedForMatching(typed, locale);
  for (const auto& country : RadioBrowserCountry::all(locale)) {
    if (country.matching(folded, "en_US", locale)) return country.code;
  }
  return std::nullopt;
}

TEST(RadioBrowserCountry, ListIsNamedInTheLocaleAndSortedByName) {
  const auto& english = RadioBrowserCountry::all("en_US");
  const auto& german = RadioBrowserCountry::all("de_DE");
  ASSERT_GT(english.size(), 200U);
  const auto find = [](const auto& list, const char* code) {
    return std::find_if(list.begin(), list.end(), [code](const auto& c) { return c.code == code; });
  };
  EXPECT_EQ(find(english, "DE")->name, "Germany");
  EXPECT_EQ(find(german, "DE")->name, "Deutschland");
  // Ä sorts with A in German, not after Z.
  EXPECT_LT(find(german, "EG"), find(german, "AL"));  // Ägypten before Albanien
  for (const auto& country : english) EXPECT_NE(country.name, country.code);
  // Asking twice for the same locale returns the same list object, not a rebuilt copy.
  EXPECT_EQ(&RadioBrowserCountry::all("en_US"), &english);
}

TEST(RadioBrowserCountry, TypedCountriesMatchUnderBothLocales) {
  for (const std::string locale : {"en_US", "de_DE"}) {
    SCOPED_TRACE(locale);
    // Surrounding spaces and letter case do not matter for codes.
    EXPECT_EQ(matchedCode(" de ", locale), "DE");
    EXPECT_EQ(matchedCode("DE", locale), "DE");
    EXPECT_EQ(matchedCode("germany", locale), "DE");
    EXPECT_EQ(matchedCode("Atlantis", locale), std::nullopt);
    EXPECT_EQ(matchedCode("", locale), std::nullopt);
  }
  EXPECT_EQ(matchedCode("Deutschland", "de_DE"), "DE");
  // The typed text lacks the umlaut of the German name and still matches Austria under de_DE.
  EXPECT_EQ(matchedCode("osterreich", "de_DE"), "AT");
  // German names match only under the German locale.
  EXPECT_EQ(matchedCode("Deutschland", "en_US"), std::nullopt);
}

}  // namespace
}  // namespace tovalune
