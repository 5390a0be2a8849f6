/*
 * Tests for the Unicode case functions uppercased, lowercased and folded. They check that full
 * mappings follow the root locale whatever the ICU default locale is, what each folding option
 * removes, that the Turkic locale changes only the dotted and dotless i, that single ASCII
 * characters fold as they do inside non-ASCII text, and that malformed UTF-8 becomes U+FFFD.
 */
#include "text/case.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace tovalune::text {
namespace {

TEST(Case, FullMappingInRootLocale) {
  // Full mappings may change the length: ß becomes two letters and the ligature becomes three.
  EXPECT_EQ(uppercased("Straße"), "STRASSE");
  EXPECT_EQ(lowercased("ΟΔΟΣ"), "οδος");  // final sigma by context
  EXPECT_EQ(lowercased("İ"), "i\u0307");
  EXPECT_EQ(uppercased("ﬁx"), "FIX");
}

TEST(Case, IgnoresProcessDefaultLocale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale previous = icu::Locale::getDefault();
  icu::Locale::setDefault(icu::Locale("tr"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  EXPECT_EQ(lowercased("I"), "i");
  EXPECT_EQ(uppercased("i"), "I");
  EXPECT_EQ(folded("ISTANBUL"), "istanbul");
  // Restored so that later tests in the same process see the original default.
  icu::Locale::setDefault(previous, status);
}

TEST(Case, FoldingIgnoresCaseAndDiacritics) {
  const std::pair<const char*, const char*> cases[] = {
      {"Beyoncé", "beyonce"},
      {"Café Del Mar", "cafe del mar"},
      {"CAFE DEL MAR", "cafe del mar"},
      {"Cafe\u0301", "cafe"},  // decomposed input
      {"Straße", "strasse"},
      {"STRASSE", "strasse"},
      {"İstanbul", "istanbul"},  // root locale: dotted I folds to i
      {"ISTANBUL", "istanbul"},
      {"ıstanbul", "ıstanbul"},  // dotless i is a letter of its own
      {"Ørsted Łódź", "ørsted łodz"},  // ø and ł have no decomposition
      {"ΣΟΦΟΣ", "σοφοσ"},
      {"Ñandú 😀", "nandu 😀"},
      {" Café", " cafe"},  // no trimming
      {"", ""},
  };
  // The input is streamed so that a failure names the case it came from.
  for (const auto& [input, expected] : cases) EXPECT_EQ(folded(input), expected) << input;
}

TEST(Case, FoldingOptions) {
  EXPECT_EQ(folded("Café", {.caseInsensitive = true, .diacriticInsensitive = false}), "café");
  // Even with diacritics kept, the decomposed e plus accent comes out as one composed é.
  EXPECT_EQ(folded("Cafe\u0301", {.caseInsensitive = true, .diacriticInsensitive = false}), "café");  // NFC out
  EXPECT_EQ(folded("Café", {.caseInsensitive = false, .diacriticInsensitive = true}), "Cafe");
  // Width is kept by default: fullwidth letters are lowered but stay fullwidth.
  EXPECT_EQ(folded("ＡＢＣ"), "ａｂｃ");
  EXPECT_EQ(folded("ＡＢＣ", {.widthInsensitive = true}), "abc");
  // The halfwidth kana and its separate voiced mark become one fullwidth character.
  EXPECT_EQ(folded("ｶﾞ", {.caseInsensitive = false, .diacriticInsensitive = false, .widthInsensitive = true}),
            "ガ");
}

TEST(Case, TurkicLocaleFoldsDottedAndDotlessI) {
  const FoldOptions turkish{.locale = "tr_TR"};
  EXPECT_EQ(folded("ISTANBUL", turkish), "ıstanbul");
  EXPECT_EQ(folded("İstanbul", turkish), "istanbul");
  // A locale other than Turkic folds as the root locale does.
  EXPECT_EQ(folded("ISTANBUL", {.locale = "de_DE"}), "istanbul");
}

// Plain ASCII takes a short way; each character must fold and lower as it does within
// text that goes through ICU (here, next to an "é").
TEST(Case, AsciiFoldsAsWithinOtherText) {
  const FoldOptions options[] = {{},
                                 {.caseInsensitive = true, .diacriticInsensitive = false},
                                 {.caseInsensitive = false, .diacriticInsensitive = true},
                                 {.widthInsensitive = true},
                                 {.locale = "tr_TR"},
                                 {.locale = "de_DE"}};
  // Every ASCII code, control characters and NUL included, against each option set.
  for (int c = 0; c < 0x80; ++c) {
    const std::string ascii(1, static_cast<char>(c));
    for (const auto& option : options) {
      // é shares no mapping with any ASCII character, so folding the pieces apart must equal
      // folding them together.
      EXPECT_EQ(folded(ascii, option) + folded("\u00e9", option), folded(ascii + "\u00e9", option))
          << c << " in " << option.locale;
    }
    // É lowers to é, so the ASCII character must lower the same way with or without the following
    // text.
    EXPECT_EQ(lowercased(ascii) + "\u00e9", lowercased(ascii + "\u00c9")) << c;
  }
  EXPECT_EQ(folded("Mixed CASE 42!"), "mixed case 42!");
}

TEST(Case, InvalidUtf8IsReplaced) {
  EXPECT_EQ(lowercased("A\xFF"), "a\uFFFD");
  // A truncated multi-byte sequence yields a single replacement character.
  EXPECT_EQ(folded("\xE2\x82"), "\uFFFD");
}

}  // namespace
}  // namespace tovalune::text
