/*
 * Tests the `Regex` wrapper. Patterns are compiled once through `compiled` and then used via
 * `contains`, `matches`, `firstMatch`, `allMatches` and `replaceAll`. The tests cover
 * Unicode-aware classes, replacement templates, options and ill-formed input. Match ranges and
 * group ranges are byte offsets into the UTF-8 text passed in. One test shares a single compiled
 * instance across threads.
 */
#include "text/regex.h"

#include <thread>

#include <gtest/gtest.h>

namespace tovalune::text {
namespace {

// Records a failure for a bad pattern but still returns a usable `Regex`, so the calling test
// keeps running.
Regex compiled(std::string_view pattern, RegexOptions options = {}) {
  auto regex = Regex::compile(pattern, options);
  EXPECT_TRUE(regex.has_value()) << pattern;
  // "(?!)" is an empty negative lookahead, so the fallback never matches.
  return regex.value_or(*Regex::compile("(?!)"));
}

TEST(Regex, IcuClassesAreUnicodeAware) {
  // ñ is a word character, so "ft" inside "ftñ" has no boundary after it.
  EXPECT_FALSE(compiled(R"(\bft\b)").contains("ftñ"));
  // é is a word character, so there is no boundary before "ft".
  EXPECT_FALSE(compiled(R"(\bft\b)").contains("éft"));
  EXPECT_TRUE(compiled(R"(\bft\b)").contains("Señor ft. Ñandú"));
  // \s covers no-break and ideographic spaces; \d covers every Nd digit.
  EXPECT_EQ(compiled(R"(\s+)").replaceAll("a\u00A0\u3000b", " "), "a b");
  // Arabic-Indic three, double-struck zero and 7 are all decimal digits (Nd).
  EXPECT_TRUE(compiled(R"(^\d+$)").matches("٣𝟘7"));
  // ½ and Ⅻ are numbers but not decimal digits, so `\d` rejects them.
  EXPECT_FALSE(compiled(R"(\d)").contains("½Ⅻ"));
}

TEST(Regex, TitleSuffixPatterns) {
  const Regex featuring = compiled(R"(\b(feat|ft|featuring)\b.*$)");
  const Regex part = compiled(R"(,?\s*\bpt\.?\s*\d+\b.*$)");
  const Regex version =
      compiled(R"(\s+-\s+.*\b(mix|remix|edit|version|dub|remaster|remastered|live|instrumental)\b.*$)");
  // Everything from "feat" to the end becomes one space, leaving "Señor" and two spaces.
  EXPECT_EQ(featuring.replaceAll("Señor feat. Ñandú", " "), "Señor  ");
  EXPECT_EQ(featuring.replaceAll("Café Lift", " "), "Café Lift");
  // The optional comma, the spaces, "pt." and the Arabic-Indic digit run to the end, so ", pt. ٣
  // (live)" is replaced.
  EXPECT_EQ(part.replaceAll("Suite, pt. ٣ (live)", " "), "Suite ");
  EXPECT_EQ(part.replaceAll("Suite pt2", " "), "Suite ");
  EXPECT_EQ(version.replaceAll("Ça plane - radio edit", " "), "Ça plane ");
  // Case-sensitive without options.
  EXPECT_EQ(version.replaceAll("Ça plane - Radio Edit", " "), "Ça plane - Radio Edit");
}

TEST(Regex, ByteOffsetsOfMatchAndGroups) {
  const std::string text = "café ft. 𝟘";
  // Only the first alternative can match, so group 3 stays unset.
  const auto match = compiled(R"((ft)\.\s(\d)|(x))").firstMatch(text);
  ASSERT_TRUE(match);
  // "café " takes 6 bytes because é is 2. "ft. " ends at 10, and the 4-byte 𝟘 ends at 14.
  EXPECT_EQ(match->range(), (ByteRange{6, 14}));
  // Group 0 is the whole match, and there are three capture groups.
  ASSERT_EQ(match->groups.size(), 4U);
  EXPECT_EQ(match->in(text, 1), "ft");
  EXPECT_EQ(match->in(text, 2), "𝟘");
  EXPECT_FALSE(match->groups[3].has_value());
  EXPECT_EQ(match->in(text, 3), "");
  // A group index past the end also yields an empty view.
  EXPECT_EQ(match->in(text, 9), "");
}

TEST(Regex, AllMatchesIncludingEmptyOnes) {
  const std::string text = "é1é22";
  std::vector<std::string_view> found;
  for (const auto& match : compiled(R"(\d+)").allMatches(text)) found.push_back(match.in(text));
  EXPECT_EQ(found, (std::vector<std::string_view>{"1", "22"}));
  // Empty matches at offsets 0, 1 and 2 give 3; each empty match moves the search forward one
  // character.
  EXPECT_EQ(compiled("x*").allMatches("ab").size(), 3U);  // empty matches advance
  EXPECT_TRUE(compiled("x").allMatches("").empty());
}

TEST(Regex, WholeMatchAnchorsAndOptions) {
  EXPECT_TRUE(compiled("a.c").matches("abc"));
  EXPECT_FALSE(compiled("a.c").matches("abcd"));
  EXPECT_TRUE(compiled("a.c").contains("xabcx"));
  EXPECT_FALSE(compiled("a.c").contains("a\nc"));
  EXPECT_TRUE(compiled("a.c", {.dotAll = true}).contains("a\nc"));
  EXPECT_FALSE(compiled("^b$").contains("a\nb\nc"));
  EXPECT_TRUE(compiled("^b$", {.multiline = true}).contains("a\nb\nc"));
  EXPECT_TRUE(compiled("café", {.caseInsensitive = true}).matches("CAFÉ"));
  EXPECT_FALSE(compiled("café").matches("CAFÉ"));
  // The raw delimiter `re` lets the pattern hold quotes. Case folding lets "uri" match "URI".
  EXPECT_TRUE(compiled(R"re(uri="([^"]+)")re", {.caseInsensitive = true}).contains(R"(#EXT-X-MAP:URI="a.mp4")"));
}

TEST(Regex, ReplacementTemplates) {
  const Regex pair = compiled(R"((\w+)=(\w+))");
  EXPECT_EQ(pair.replaceAll("a=1, é=2", "$2:$1"), "1:a, 2:é");
  // An escaped dollar is copied literally, not read as a group reference.
  EXPECT_EQ(pair.replaceAll("a=1", R"(\$1)"), "$1");
  EXPECT_EQ(compiled(R"((?<key>\w+)=)").replaceAll("k=v", "${key}:"), "k:v");
  // A group the pattern lacks leaves the text as it was.
  EXPECT_EQ(pair.replaceAll("a=1", "$7"), "a=1");
}

TEST(Regex, InvalidInput) {
  EXPECT_FALSE(Regex::compile("(").has_value());
  EXPECT_FALSE(Regex::compile("[a-").has_value());
  // A pattern that is not valid UTF-8 is rejected, unlike text to search.
  EXPECT_FALSE(Regex::compile("a\xFF").has_value());
  // Ill-formed text is matched as U+FFFD; offsets still index the bytes passed in.
  const std::string text = "a\xFF" "b";
  const auto match = compiled("b").firstMatch(text);
  ASSERT_TRUE(match);
  // The replaced byte is still one byte in the offsets, so "b" sits at 2..3.
  EXPECT_EQ(match->range(), (ByteRange{2, 3}));
  EXPECT_TRUE(compiled("a\uFFFDb").matches(text));
  // The output is rebuilt from the decoded text, so the bad byte comes back as U+FFFD.
  EXPECT_EQ(compiled("b").replaceAll(text, "c"), "a\uFFFDc");
}

TEST(Regex, OneInstanceFromSeveralThreads) {
  const Regex regex = compiled(R"(\b(\w+)\s+-\s+(\w+)\b)");
  const std::string text = "Künstler - Titel";
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  // Each thread counts into its own slot, so the threads never write to the same counter.
  std::vector<int> hits(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value, since the loop variable changes before the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        const auto match = regex.firstMatch(text);
        if (match && match->in(text, 2) == "Titel") ++hits[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const int count : hits) EXPECT_EQ(count, kRounds);
}

}  // namespace
}  // namespace tovalune::text
