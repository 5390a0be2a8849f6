/*
 * Checks percent-encoding against named character sets. Bytes outside a set become %XX with
 * uppercase hex, one escape per byte. Decoding accepts either hex case. The text decoder rejects
 * malformed escapes and invalid UTF-8, while the byte decoder returns raw bytes.
 */
#include "net/percent_encoding.h"

#include <gtest/gtest.h>

namespace tovalune::net {
namespace {

TEST(PercentEncoding, EncodesEverythingOutsideTheSet) {
  const std::tuple<std::string, CharacterSet, const char*> cases[] = {
      {"Beyoncé & Jay-Z_~.", unreserved, "Beyonc%C3%A9%20%26%20Jay-Z_~."},
      {"a+b c", unreserved, "a%2Bb%20c"},
      {"ö", unreserved, "%C3%B6"},
      {"\x7F\x80\xFF", unreserved, "%7F%80%FF"},
      {std::string("a\0b", 3), unreserved, "a%00b"},
      {"a b+c&d=e?f/g:h@i;j#k", urlQueryAllowed, "a%20b+c&d=e?f/g:h@i;j%23k"},
      {"a b+c&d=e?f/g:h@i;j#k", urlQueryValueAllowed, "a%20b%2Bc%26d%3De%3Ff/g:h@i;j%23k"},
      {"my list?/x;y %", urlPathAllowed, "my%20list%3F/x%3By%20%25"},
      {"", unreserved, ""},
  };
  // Each case encodes byte by byte: "ö" is two UTF-8 bytes, so it becomes two escapes, and an
  // embedded NUL becomes %00.
  for (const auto& [input, set, expected] : cases) EXPECT_EQ(percentEncode(input, set), expected) << input;
}

TEST(PercentEncoding, SetsHoldOnlyTheirAsciiCharacters) {
  for (const char c : std::string_view("&=+#?")) EXPECT_FALSE(urlQueryValueAllowed.contains(c)) << c;
  for (const char c : std::string_view("/:@!$'()*,;-._~")) EXPECT_TRUE(urlQueryValueAllowed.contains(c)) << c;
  EXPECT_FALSE(urlPathAllowed.contains('?'));
  EXPECT_TRUE(urlPathAllowed.contains('/'));
  EXPECT_FALSE(unreserved.contains('\xC3'));
  // A set built from a non-ASCII byte still does not contain it, so such bytes are always escaped.
  EXPECT_FALSE(CharacterSet("\xC3").contains('\xC3'));
  EXPECT_EQ(unreserved.adding("+").removing("+"), unreserved);
}

TEST(PercentEncoding, Decoding) {
  // '+' stays '+': no form decoding into spaces.
  EXPECT_EQ(percentDecode("%41%c3%a9+%2B"), "Aé++");
  EXPECT_EQ(percentDecode("plain"), "plain");
  EXPECT_EQ(percentDecode(""), "");
  // "%FF" and "%C3" are well-formed escapes but invalid UTF-8 on their own, so only the text
  // decoder rejects them.
  for (const char* bad : {"%", "%4", "a%zz", "%G0", "%FF", "%C3"}) EXPECT_FALSE(percentDecode(bad)) << bad;
  EXPECT_EQ(percentDecodeBytes("%FF%00"), std::string("\xFF\0", 2));
  EXPECT_FALSE(percentDecodeBytes("%F"));
}

TEST(PercentEncoding, RoundTripOfEveryByte) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  // All 256 byte values survive encoding then byte decoding unchanged.
  EXPECT_EQ(percentDecodeBytes(percentEncode(all, unreserved)), all);
}

}  // namespace
}  // namespace tovalune::net
