/*
 * Tests the UTF-8 and code point helpers. They check round trips through `toCodePoints` and
 * `fromCodePoints`, and that ill-formed bytes or unencodable values become U+FFFD. They check that
 * `isValidUtf8` and `replaceInvalidUtf8` agree with the decoder. They also check each Unicode
 * class predicate against one table of code points.
 */
#include "text/code_points.h"

#include <gtest/gtest.h>

namespace tovalune::text {
namespace {

TEST(CodePoints, RoundTripIncludingNonBmp) {
  // The characters take 1, 2, 3, 4 and 4 bytes, so every UTF-8 sequence length is covered,
  // including two planes beyond the BMP.
  const std::string text = "aé€𝟘😀";
  const std::u32string codePoints = toCodePoints(text);
  EXPECT_EQ(codePoints, (std::u32string{U'a', 0xE9, 0x20AC, 0x1D7D8, 0x1F600}));
  EXPECT_EQ(fromCodePoints(codePoints), text);
}

TEST(CodePoints, IllFormedSequencesBecomeReplacementCharacters) {
  // Each row gives raw bytes and the code points they must decode to, with one U+FFFD for each
  // replaced piece.
  const std::pair<std::string, std::u32string> cases[] = {
      {"\xFF", U"\uFFFD"},
      {"a\xE2\x82", U"a\uFFFD"},              // truncated: one maximal subpart
      {"\xE2\x82" "A", U"\uFFFDA"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},          // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80x", U"\uFFFDx"},
  };
  for (const auto& [bytes, expected] : cases) {
    EXPECT_EQ(toCodePoints(bytes), expected);
    EXPECT_FALSE(isValidUtf8(bytes));
    // Re-encoding the expected code points must equal `replaceInvalidUtf8`, so both functions
    // replace the same bytes in the same way.
    EXPECT_EQ(replaceInvalidUtf8(bytes), fromCodePoints(expected));
  }
  // The explicit length 3 keeps the embedded NUL in the string, which a plain literal would end
  // at; NUL counts as valid UTF-8.
  EXPECT_TRUE(isValidUtf8(std::string("a\0b", 3)));
  EXPECT_EQ(replaceInvalidUtf8("ok é"), "ok é");
}

TEST(CodePoints, UnencodableCodePointsBecomeReplacementCharacters) {
  // A surrogate value and a value above U+10FFFF have no UTF-8 form, so each is encoded as one
  // U+FFFD.
  EXPECT_EQ(fromCodePoints(std::u32string{0xD800, 0x110000}), "\uFFFD\uFFFD");
}

// Holds one table row: a code point and the expected answer of each class predicate for it.
struct ClassCase {
  char32_t c;
  bool letter, number, numericType, alphanumeric, whitespace, whitespaceOrNewline, punctuation, symbol;
};

TEST(CodePoints, UnicodeClassesPerCodePoint) {
  // Some rows show the classes are not nested: U+4E94 is a letter with a numeric type, and a
  // combining mark is alphanumeric without being a letter or number.
  const ClassCase cases[] = {
      // c        letter number numType alnum  ws     ws+nl  punct  symbol
      {U'a',      true,  false, false,  true,  false, false, false, false},
      {U'ß',      true,  false, false,  true,  false, false, false, false},
      {U'Ж',      true,  false, false,  true,  false, false, false, false},
      {0x4E94,    true,  false, true,   true,  false, false, false, false},  // 五, a CJK numeral
      {U'7',      false, true,  true,   true,  false, false, false, false},
      {0x0663,    false, true,  true,   true,  false, false, false, false},  // ARABIC-INDIC DIGIT THREE
      {0x1D7D8,   false, true,  true,   true,  false, false, false, false},  // DOUBLE-STRUCK DIGIT ZERO
      {0x216B,    true,  true,  true,   true,  false, false, false, false},  // Ⅻ (Nl)
      {U'½',      false, true,  true,   true,  false, false, false, false},
      {0x0301,    false, false, false,  true,  false, false, false, false},  // combining acute (Mn)
      {0x1F600,   false, false, false,  false, false, false, false, true},   // 😀
      {U'€',      false, false, false,  false, false, false, false, true},
      {U'-',      false, false, false,  false, false, false, true,  false},
      {0x2014,    false, false, false,  false, false, false, true,  false},  // em dash
      {U' ',      false, false, false,  false, true,  true,  false, false},
      {U'\t',     false, false, false,  false, true,  true,  false, false},
      {0x00A0,    false, false, false,  false, true,  true,  false, false},
      {0x3000,    false, false, false,  false, true,  true,  false, false},
      {U'\n',     false, false, false,  false, false, true,  false, false},
      {0x0085,    false, false, false,  false, false, true,  false, false},
      {0x2028,    false, false, false,  false, false, true,  false, false},
      {0x200B,    false, false, false,  false, false, false, false, false},  // zero-width space (Cf)
  };
  for (const auto& c : cases) {
    // Prints the failing code point in hex, since the table rows carry no names.
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.c));
    EXPECT_EQ(isLetter(c.c), c.letter);
    EXPECT_EQ(isNumber(c.c), c.number);
    EXPECT_EQ(hasNumericType(c.c), c.numericType);
    // Has no column of its own and must equal letter-or-number from the row.
    EXPECT_EQ(isLetterOrNumber(c.c), c.letter || c.number);
    EXPECT_EQ(isAlphanumeric(c.c), c.alphanumeric);
    EXPECT_EQ(isWhitespace(c.c), c.whitespace);
    EXPECT_EQ(isWhitespaceOrNewline(c.c), c.whitespaceOrNewline);
    EXPECT_EQ(isPunctuation(c.c), c.punctuation);
    EXPECT_EQ(isSymbol(c.c), c.symbol);
  }
}

}  // namespace
}  // namespace tovalune::text
