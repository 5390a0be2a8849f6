#include "text/trim.h"

#include <gtest/gtest.h>

namespace tovalune::text {
namespace {

struct TrimCase {
  const char* input;
  const char* whitespace;
  const char* whitespaceAndNewlines;
};

TEST(Trim, WhitespaceSetsDifferInLineBreaksOnly) {
  const TrimCase cases[] = {
      {"", "", ""},
      {" \t ", "", ""},
      {"  a b  ", "a b", "a b"},
      // No-break space, em space and ideographic space are Zs.
      {"\u00A0\u2003a\u3000", "a", "a"},
      {"\n a \r\n", "\n a \r\n", "a"},
      // NEL, vertical tab, form feed, line and paragraph separators are line breaks.
      {"\u0085\v\f a \u2028\u2029", "\u0085\v\f a \u2028\u2029", "a"},
      // Zero-width space is a format character, not white space.
      {"\u200Ba\u200B", "\u200Ba\u200B", "\u200Ba\u200B"},
      {" a\n", "a\n", "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trimWhitespace(c.input), c.whitespace) << c.input;
    EXPECT_EQ(trimWhitespaceAndNewlines(c.input), c.whitespaceAndNewlines) << c.input;
  }
}

TEST(Trim, CharactersFromSetIncludingNonBmp) {
  EXPECT_EQ(trimCharacters("//a/b//", U"/"), "a/b");
  EXPECT_EQ(trimCharacters("😀-é-😀", U"😀-"), "é");
  EXPECT_EQ(trimCharacters("///", U"/"), "");
  EXPECT_EQ(trimCharacters("abc", U""), "abc");
}

TEST(Trim, InvalidUtf8IsReplacedNotTrimmed) {
  EXPECT_EQ(trimWhitespace(" \xFF "), "\uFFFD");
  EXPECT_EQ(trimWhitespaceAndNewlines("\xC3\n"), "\uFFFD");
}

}  // namespace
}  // namespace tovalune::text
