#include "platform/store/search_folding.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

#include "text/case.h"

namespace tovalune::platform {
namespace {

using namespace std::literals;

const text::FoldOptions kSearch{.caseInsensitive = true, .diacriticInsensitive = true, .widthInsensitive = true};

std::string utf8(char32_t c) { return QString::fromUcs4(&c, 1).toStdString(); }

// ICU's form with C0 controls as spaces.
std::string expectedForm(std::string_view text) {
  std::string folded = text::folded(text, kSearch);
  std::replace_if(folded.begin(), folded.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
  return folded;
}

// The quick forms must be exactly ICU's, whatever the text: the store and memory agree.
TEST(SearchFolding, EqualsTheIcuFormOfWholeTexts) {
  std::vector<std::string> texts = {
      "",
      "Plain ASCII Title 42!",
      "Caf\u00e9 del Mar \u2013 Stra\u00dfe",
      "\u00c5NGSTR\u00d6M \u0130stanbul \u0149 \u01c4 \u1e9e",
      "e\u0301 combining after a base",
      "\uff21\uff22 fullwidth, \u30ab\u30bf\u30ab\u30ca, \ud55c\uad6d\uc5b4",
      "\xc3(broken",
      "\xe2\x80",
      "Artist \u2013 \u201cTitle\u201d \u2070\u2071",
      "ends in a lead byte \xc3",
      "nul\0inside \xc3\xa9\0\xcc\x81"s,
      "tab\tline\nfeed \x01\x1f \u0391\t\u0301",
  };
  // Every character the tables hold, next to its neighbours, to a dash and to a mark.
  const auto add = [&](char32_t c) {
    texts.push_back("A" + utf8(c) + utf8(c + 1) + "\u2013z");
    texts.push_back(utf8(c) + "\u0301" + utf8(c));
  };
  for (char32_t c = 0; c < 0x300; ++c) add(c);
  for (char32_t c = 0x2000; c < 0x2071; ++c) add(c);
  for (const auto& text : texts) EXPECT_EQ(searchFolded(text), expectedForm(text)) << text;
}

TEST(SearchFolding, ContainsComparesSearchForms) {
  struct Case {
    std::string haystack;
    std::string needle;
    bool found;
  };
  for (const Case& c : std::vector<Case>{
           {"Caf\u00e9 del Mar", "CAFE", true},
           {"Cafe del Mar", "caf\u00c9", true},
           {"Stra\u00dfe", "STRASSE", true},
           {"\uff2e\uff25\uff2f\uff2e Radio", "neon", true},
           {"plain text", "PLAIN T", true},
           {"plain", "plainer", false},
           {"100% sure", "%", true},
           {"anything", "", false},
           {"", "a", false},
           // Controls read as spaces, so the trigram index (which ends a text at a NUL) agrees.
           {"Nul\0Byte"s, "byte", true},
           {"Nul\0Byte"s, "nul byte", true},
           {"Tab\tStop", "b s", true},
           {"Tab Stop", "b\ts", true},
           {"Line\nFeed", " feed", true},
           {"Caf\xc3\xa9\0Noir"s, "cafe noir", true},
           {"Caf\xc3\xa9\x01Noir", "\x1fnoir", true},
           {"Tab\tStop", "tabstop", false},
       }) {
    EXPECT_EQ(searchFoldedContains(c.haystack, searchFolded(c.needle)), c.found) << c.haystack << " / " << c.needle;
  }
}

}  // namespace
}  // namespace tovalune::platform
