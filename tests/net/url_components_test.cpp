/*
 * Checks the derived views and setters of a parsed URL: host and request target for an HTTP
 * request, percent-decoded host and path, and the path extension. Setters return a new URL or
 * nothing. They reject input that the part cannot hold, or that would change how the resulting
 * reference parses.
 */
#include "net/url.h"

#include <gtest/gtest.h>

namespace tovalune::net {
namespace {

// A parse failure is recorded as a test failure, and the fallback keeps the test running.
Url parsed(std::string_view text) {
  auto url = Url::parse(text);
  EXPECT_TRUE(url.has_value()) << text;
  return url.value_or(*Url::parse(""));
}

std::string text(const std::optional<Url>& url) { return url ? url->toString() : "<none>"; }

TEST(UrlComponents, HttpRequestParts) {
  // The host for the header keeps case and any port given; an empty port is dropped and "080"
  // becomes 80. The request target uses "/" for an empty path, keeps a bare "?" and drops the
  // fragment.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      // url, hostForHeader, requestTarget
      {"http://host", "host", "/"},
      {"http://host?x=1", "host", "/?x=1"},
      {"http://host/p?", "host", "/p?"},
      {"https://Host:8443/a%20b?c+d#frag", "Host:8443", "/a%20b?c+d"},
      {"http://[::1]:8080/x", "[::1]:8080", "/x"},
      {"http://[::1]/x", "[::1]", "/x"},
      {"http://host:/x", "host", "/x"},
      {"http://host:080/x", "host:80", "/x"},
  };
  for (const auto& [url, host, target] : cases) {
    EXPECT_EQ(parsed(url).hostForHeader(), host) << url;
    EXPECT_EQ(parsed(url).requestTarget(), target) << url;
  }
}

TEST(UrlComponents, DecodedForms) {
  // %2F decodes into '/', so `decodedPath` cannot tell it from a real separator.
  const Url url = parsed("http://ex%41mple.com/Live%20Stream/a%2Fb.MP3;x?q");
  EXPECT_EQ(url.decodedHost(), "exAmple.com");
  EXPECT_EQ(url.decodedPath(), "/Live Stream/a/b.MP3;x");
  EXPECT_EQ(parsed("http://h/%FF").decodedPath(), "/\uFFFD");
  // Both the user and the password are dropped, along with the '@'.
  EXPECT_EQ(parsed("https://u:secret@h:1/p?q").toStringWithoutUserInfo(), "https://h:1/p?q");
}

TEST(UrlComponents, PathExtension) {
  // Only the last path segment counts, after decoding: a trailing slash is skipped, a leading dot
  // or a final dot gives "", and "x.tar.gz" yields only "gz".
  const std::pair<const char*, const char*> cases[] = {
      {"http://h/a/b.mp3", "mp3"},    {"http://h/a/b.TS?x=1.mp3", "TS"}, {"http://h/a/b.mp3/", "mp3"},
      {"http://h/a.d/b", ""},         {"http://h/a/.hidden", ""},        {"http://h/a/b.", ""},
      {"http://h", ""},               {"seg%2E1.m4%73", "m4s"},          {"http://h/x.tar.gz", "gz"},
  };
  for (const auto& [url, extension] : cases) EXPECT_EQ(parsed(url).pathExtension(), extension) << url;
}

TEST(UrlComponents, SettersValidateAndKeepTheRest) {
  const Url url = parsed("https://Music.Example.com/us/album/x?i=1#f");
  EXPECT_EQ(text(url.withScheme("music")), "music://Music.Example.com/us/album/x?i=1#f");
  // A scheme must start with a letter and must not be empty.
  EXPECT_EQ(text(url.withScheme("1x")), "<none>");
  EXPECT_EQ(text(url.withScheme("")), "<none>");
  // A bare IPv6 address gets brackets, and an already bracketed one is not bracketed twice.
  EXPECT_EQ(text(url.withHost("::1")), "https://[::1]/us/album/x?i=1#f");
  EXPECT_EQ(text(url.withHost("[::1]")), "https://[::1]/us/album/x?i=1#f");
  EXPECT_EQ(text(url.withHost("a b")), "<none>");
  EXPECT_EQ(text(url.withHost("1::2::3")), "<none>");
  EXPECT_EQ(text(url.withPort(8443)), "https://Music.Example.com:8443/us/album/x?i=1#f");
  EXPECT_EQ(text(url.withPort(65536)), "<none>");
  EXPECT_EQ(text(url.withPort(-1)), "<none>");
  // nullopt removes the port together with its colon.
  EXPECT_EQ(text(parsed("http://h:81/").withPort(std::nullopt)), "http://h/");
  EXPECT_EQ(text(url.withPath("/a%20b/c;d")), "https://Music.Example.com/a%20b/c;d?i=1#f");
  // An empty path is allowed, so the query follows the host directly.
  EXPECT_EQ(text(url.withPath("")), "https://Music.Example.com?i=1#f");
  EXPECT_EQ(text(url.withPath("/a b")), "<none>");
  EXPECT_EQ(text(url.withPath("/%zz")), "<none>");
  EXPECT_EQ(text(url.withPath("relative")), "<none>");  // would join the host
  EXPECT_EQ(text(url.withQuery(std::nullopt)), "https://Music.Example.com/us/album/x#f");
  // "" keeps an empty query with its "?", while nullopt removes it.
  EXPECT_EQ(text(url.withQuery("")), "https://Music.Example.com/us/album/x?#f");
  EXPECT_EQ(text(url.withQuery("a=1+2&b=%20")), "https://Music.Example.com/us/album/x?a=1+2&b=%20#f");
  EXPECT_EQ(text(url.withQuery("a b")), "<none>");
  EXPECT_EQ(text(url.withQuery("a#b")), "<none>");
  EXPECT_EQ(text(url.withFragment(std::nullopt)), "https://Music.Example.com/us/album/x?i=1");
  EXPECT_EQ(text(url.withFragment("x#y")), "<none>");
}

TEST(UrlComponents, SettersKeepReferencesUnambiguous) {
  // A path starting with "//" after no authority would parse as an authority.
  EXPECT_EQ(text(parsed("s:x").withPath("//a")), "<none>");
  EXPECT_EQ(text(parsed("x/y").withPath("a:b")), "<none>");  // would read as a scheme
  // A colon after the first slash cannot be read as a scheme, so it is allowed.
  EXPECT_EQ(text(parsed("x/y").withPath("b/a:b")), "b/a:b");
  EXPECT_EQ(text(parsed("s:x").withHost("h")), "<none>");    // "x" cannot follow a host
  EXPECT_EQ(text(parsed("s:/x").withHost("h")), "s://h/x");
  // No host means no authority, so there is nowhere to put a port.
  EXPECT_EQ(text(parsed("s:/x").withPort(80)), "<none>");     // no authority
}

}  // namespace
}  // namespace tovalune::net
