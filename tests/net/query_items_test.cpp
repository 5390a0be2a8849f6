/*
 * Checks splitting a URL query into name/value items and joining them back. Items split at '&' and
 * at the first '='. A name without '=' has no value, and "name=" has an empty one. '+' stays
 * literal, both when decoding and as an encoded %2B. Values are escaped so that a whole URL can
 * travel as one query value.
 */
#include "net/url.h"

#include <gtest/gtest.h>

namespace tovalune::net {
namespace {

TEST(QueryItems, DecodedFromUrlWithPlusKept) {
  const auto url = Url::parse("http://h/p?a=1+2&b=%2B&c&d=&e=x=y&&f=%C3%A9&g=%FF&A=Case");
  ASSERT_TRUE(url);
  const std::vector<QueryItem> expected = {
      {"a", "1+2"}, {"b", "+"},    {"c", std::nullopt}, {"d", ""},          {"e", "x=y"},
      {"f", "é"},   {"g", "\uFFFD"}, {"A", "Case"},
  };
  EXPECT_EQ(url->queryItems(), expected);
  EXPECT_TRUE(Url::parse("http://h/p")->queryItems().empty());
  EXPECT_TRUE(Url::parse("http://h/p?")->queryItems().empty());
}

TEST(QueryItems, EncodingEscapesDelimitersAndPlus) {
  const std::vector<QueryItem> items = {
      {"url", "https://h.example/p?a=1&b=x+y#frag"},
      {"capture", "media"},
      {"flag", std::nullopt},
      {"t", "Beyoncé & Jay-Z / 100%"},
  };
  const std::string query = encodeQueryItems(items);
  // Inside a value, ? = & + # and % are escaped, while / and : are left as they are.
  EXPECT_EQ(query,
            "url=https://h.example/p%3Fa%3D1%26b%3Dx%2By%23frag&capture=media&flag"
            "&t=Beyonc%C3%A9%20%26%20Jay-Z%20/%20100%25");
  EXPECT_EQ(decodeQueryItems(query), items);
  EXPECT_EQ(encodeQueryItems({}), "");
}

// A URL carried as a query value comes back unchanged from a relative reference.
TEST(QueryItems, UrlRoundTripsThroughLocalReference) {
  // Upper-case scheme, user info, IPv6 host, escapes, '+' and a fragment must all come back byte
  // for byte.
  const std::string upstream = "HTTPS://u:p@[::1]:8443/a%20b/seg.ts?x=1+2&y=%2F&z#f";
  const auto reference = Url::parse("/TOKEN/_upstream")->withQueryItems({{"url", upstream}, {"capture", "media"}});
  const auto reparsed = Url::parse(reference.toString());
  ASSERT_TRUE(reparsed);
  ASSERT_EQ(reparsed->queryItems().size(), 2U);
  EXPECT_EQ(reparsed->queryItems()[0].value, upstream);
  EXPECT_EQ(reparsed->queryItems()[1], (QueryItem{"capture", "media"}));
  EXPECT_EQ(Url::parse(reparsed->queryItems()[0].value.value())->toString(), upstream);
}

TEST(QueryItems, WithQueryItemsReplacesTheQuery) {
  const auto url = Url::parse("http://h/p?old=1#f");
  EXPECT_EQ(url->withQueryItems({{"sid", "7"}, {"Quality", "High"}}).toString(), "http://h/p?sid=7&Quality=High#f");
  // An empty list leaves an empty query, written as a bare "?", not no query at all.
  EXPECT_EQ(url->withQueryItems({}).toString(), "http://h/p?#f");
}

TEST(QueryItems, DecodingRejectsInvalidText) {
  EXPECT_FALSE(decodeQueryItems("a=%zz").has_value());
  EXPECT_FALSE(decodeQueryItems("a=%FF").has_value());
  EXPECT_FALSE(decodeQueryItems("%4=1").has_value());
  EXPECT_EQ(decodeQueryItems("")->size(), 0U);
  EXPECT_EQ(decodeQueryItems("capture=media&x"),
            (std::vector<QueryItem>{{"capture", "media"}, {"x", std::nullopt}}));
}

}  // namespace
}  // namespace tovalune::net
