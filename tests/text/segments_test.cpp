/*
 * Tests `graphemes`, `words` and `letterOrNumberRuns`, which split UTF-8 text into pieces that
 * each view part of the input. The cases use combining marks, emoji sequences, line breaks,
 * non-Latin digits and ill-formed bytes.
 */
#include "text/segments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tovalune::text {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(Segments, GraphemesKeepCombiningSequencesTogether) {
  EXPECT_THAT(graphemes("e\u0301a"), ElementsAre("e\u0301", "a"));
  EXPECT_THAT(graphemes("a\u0308\u0301\u0323b"), ElementsAre("a\u0308\u0301\u0323", "b"));
  // Zero-width joiners bind the family emoji into one grapheme.
  EXPECT_THAT(graphemes("👩‍👩‍👧!"), ElementsAre("👩‍👩‍👧", "!"));
  // Regional indicators pair up, so four of them form two flags.
  EXPECT_THAT(graphemes("🇩🇪🇫🇷"), ElementsAre("🇩🇪", "🇫🇷"));
  EXPECT_THAT(graphemes("\r\n\n"), ElementsAre("\r\n", "\n"));
  EXPECT_THAT(graphemes("\u1100\u1161\u11A8"), ElementsAre("\u1100\u1161\u11A8"));  // Hangul jamo
  EXPECT_THAT(graphemes(""), IsEmpty());
}

TEST(Segments, GraphemesOfInvalidUtf8) {
  // Each invalid byte becomes its own U+FFFD grapheme.
  EXPECT_THAT(graphemes("a\xFF\xFE" "b"), ElementsAre("a", "\uFFFD", "\uFFFD", "b"));
}

TEST(Segments, WordsByWordBreakRules) {
  EXPECT_THAT(words("Don't stop, 3.14 times — naïve Cafe\u0301 😀 ٣٤"),
              ElementsAre("Don't", "stop", "3.14", "times", "naïve", "Cafe\u0301", "٣٤"));
  // Punctuation, symbols and spaces alone give no words.
  EXPECT_THAT(words(" ,.- 😀 "), IsEmpty());
}

TEST(Segments, LetterOrNumberRuns) {
  // Unlike `words`, the apostrophe ends a run.
  EXPECT_THAT(letterOrNumberRuns("Don't stop"), ElementsAre("Don", "t", "stop"));
  // A combining mark travels with its base letter.
  EXPECT_THAT(letterOrNumberRuns("Cafe\u0301-del  mar"), ElementsAre("Cafe\u0301", "del", "mar"));
  // The superscript ² counts as a number, so it stays in the run with x.
  EXPECT_THAT(letterOrNumberRuns("x² 五個 𝟘1"), ElementsAre("x²", "五個", "𝟘1"));
  // An emoji is neither a letter nor a number, so it splits the text.
  EXPECT_THAT(letterOrNumberRuns("a😀b"), ElementsAre("a", "b"));
  EXPECT_THAT(letterOrNumberRuns("--"), IsEmpty());
}

}  // namespace
}  // namespace tovalune::text
