#include "net/url.h"

#include <gtest/gtest.h>

namespace tovalune::net {
namespace {

std::string resolvedText(std::string_view base, std::string_view reference) {
  const auto baseUrl = Url::parse(base);
  if (!baseUrl) return "<bad base>";
  const auto result = baseUrl->resolved(reference);
  return result ? result->toString() : "<none>";
}

TEST(UrlResolution, Rfc3986NormalExamples) {
  const std::pair<const char*, const char*> cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
  };
  for (const auto& [reference, expected] : cases) {
    EXPECT_EQ(resolvedText("http://a/b/c/d;p?q", reference), expected) << reference;
  }
}

TEST(UrlResolution, Rfc3986AbnormalExamples) {
  const std::pair<const char*, const char*> cases[] = {
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},  // strict parsers keep the scheme
  };
  for (const auto& [reference, expected] : cases) {
    EXPECT_EQ(resolvedText("http://a/b/c/d;p?q", reference), expected) << reference;
  }
}

TEST(UrlResolution, KeepsBaseAuthorityAndScheme) {
  EXPECT_EQ(resolvedText("HTTP://User@[::1]:8443/a/b.m3u8?x#f", "../c.ts?y"), "HTTP://User@[::1]:8443/c.ts?y");
  EXPECT_EQ(resolvedText("https://host:8000/live/index.m3u8", "/seg/1.ts"), "https://host:8000/seg/1.ts");
  EXPECT_EQ(resolvedText("https://host:8000/live/index.m3u8", "//cdn.example/x"), "https://cdn.example/x");
  EXPECT_EQ(resolvedText("http://host", "stream"), "http://host/stream");
  EXPECT_EQ(resolvedText("http://host/a?q=1+2", "?"), "http://host/a?");
  // A query with "+" and escapes passes through untouched.
  EXPECT_EQ(resolvedText("http://host/a", "b?q=1+2%2B"), "http://host/b?q=1+2%2B");
}

TEST(UrlResolution, FailsOrStaysUnambiguous) {
  EXPECT_EQ(resolvedText("/relative/base", "x"), "<none>");
  EXPECT_EQ(resolvedText("http://a/b", "http://bad host/"), "<none>");
  // A path that would start with "//" without an authority must not become one.
  const std::string odd = resolvedText("s:/a/b", "..//c");
  EXPECT_EQ(odd, "s:/.//c");
  EXPECT_FALSE(Url::parse(odd)->hasAuthority());
}

}  // namespace
}  // namespace tovalune::net
