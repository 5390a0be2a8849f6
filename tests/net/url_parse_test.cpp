#include "net/url.h"

#include <gtest/gtest.h>

namespace tovalune::net {
namespace {

struct ParseCase {
  const char* text;
  const char* scheme;
  bool hasAuthority;
  std::optional<std::string> userInfo;
  const char* host;
  bool ipv6;
  std::optional<int> port;
  const char* path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

const ParseCase kValid[] = {
    {"HTTP://Example.COM:8000/Live/Stream.MP3?a=1+2&b=%20#Frag", "HTTP", true, std::nullopt, "Example.COM", false,
     8000, "/Live/Stream.MP3", "a=1+2&b=%20", "Frag"},
    {"http://host/path", "http", true, std::nullopt, "host", false, std::nullopt, "/path", std::nullopt,
     std::nullopt},
    {"http://host/path?", "http", true, std::nullopt, "host", false, std::nullopt, "/path", "", std::nullopt},
    {"http://host/path?#", "http", true, std::nullopt, "host", false, std::nullopt, "/path", "", ""},
    {"http://host", "http", true, std::nullopt, "host", false, std::nullopt, "", std::nullopt, std::nullopt},
    {"http://host?q", "http", true, std::nullopt, "host", false, std::nullopt, "", "q", std::nullopt},
    {"http://[::1]:8080/x", "http", true, std::nullopt, "::1", true, 8080, "/x", std::nullopt, std::nullopt},
    {"http://[2001:DB8::7]/", "http", true, std::nullopt, "2001:DB8::7", true, std::nullopt, "/", std::nullopt,
     std::nullopt},
    {"http://[::ffff:192.0.2.1]:80", "http", true, std::nullopt, "::ffff:192.0.2.1", true, 80, "", std::nullopt,
     std::nullopt},
    {"http://[1:2:3:4:5:6:7::]/", "http", true, std::nullopt, "1:2:3:4:5:6:7::", true, std::nullopt, "/",
     std::nullopt, std::nullopt},
    {"http://[v1.fe80::a+en1]/", "http", true, std::nullopt, "v1.fe80::a+en1", true, std::nullopt, "/",
     std::nullopt, std::nullopt},
    {"ftp://user:pa%20ss@host:21/f", "ftp", true, "user:pa%20ss", "host", false, 21, "/f", std::nullopt,
     std::nullopt},
    {"http://@host/", "http", true, "", "host", false, std::nullopt, "/", std::nullopt, std::nullopt},
    {"http://user@[::1]:1/", "http", true, "user", "::1", true, 1, "/", std::nullopt, std::nullopt},
    {"http://host:/", "http", true, std::nullopt, "host", false, std::nullopt, "/", std::nullopt, std::nullopt},
    {"http://host:080/", "http", true, std::nullopt, "host", false, 80, "/", std::nullopt, std::nullopt},
    {"http://192.0.2.1:65535", "http", true, std::nullopt, "192.0.2.1", false, 65535, "", std::nullopt,
     std::nullopt},
    {"http://ex%41mple.com/", "http", true, std::nullopt, "ex%41mple.com", false, std::nullopt, "/", std::nullopt,
     std::nullopt},
    {"file:///etc/hosts", "file", true, std::nullopt, "", false, std::nullopt, "/etc/hosts", std::nullopt,
     std::nullopt},
    {"mailto:a@b.example?subject=Hi%20there", "mailto", false, std::nullopt, "", false, std::nullopt,
     "a@b.example", "subject=Hi%20there", std::nullopt},
    {"urn:isbn:0451450523", "urn", false, std::nullopt, "", false, std::nullopt, "isbn:0451450523", std::nullopt,
     std::nullopt},
    {"a:b:c", "a", false, std::nullopt, "", false, std::nullopt, "b:c", std::nullopt, std::nullopt},
    {"http://h/;jsessionid=AB;x/a?q=/?:@!$'()*,;#f/?:@", "http", true, std::nullopt, "h", false, std::nullopt,
     "/;jsessionid=AB;x/a", "q=/?:@!$'()*,;", "f/?:@"},
    // Relative references.
    {"//host/x", "", true, std::nullopt, "host", false, std::nullopt, "/x", std::nullopt, std::nullopt},
    {"../a/b?c", "", false, std::nullopt, "", false, std::nullopt, "../a/b", "c", std::nullopt},
    {"a/b:c", "", false, std::nullopt, "", false, std::nullopt, "a/b:c", std::nullopt, std::nullopt},
    {"./a:b", "", false, std::nullopt, "", false, std::nullopt, "./a:b", std::nullopt, std::nullopt},
    {"?q", "", false, std::nullopt, "", false, std::nullopt, "", "q", std::nullopt},
    {"#f", "", false, std::nullopt, "", false, std::nullopt, "", std::nullopt, "f"},
    {"", "", false, std::nullopt, "", false, std::nullopt, "", std::nullopt, std::nullopt},
};

TEST(UrlParse, ComponentsAsWrittenAndRoundTrip) {
  for (const auto& c : kValid) {
    SCOPED_TRACE(c.text);
    const auto url = Url::parse(c.text);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->hasScheme(), std::string_view(c.scheme) != "");
    EXPECT_EQ(url->hasAuthority(), c.hasAuthority);
    EXPECT_EQ(url->userInfo(), c.userInfo);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->isIPv6Host(), c.ipv6);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->fragment(), c.fragment);
    EXPECT_EQ(url->toString(), c.text);
    EXPECT_EQ(Url::parseReference(c.text), url);
  }
}

TEST(UrlParse, RejectsTextOutsideTheGrammar) {
  const char* invalid[] = {
      "http://host/a b",          "http://host/\xC3\xA4",       "http://h\xC3\xB6st/",
      "http://host/%zz",          "http://host/%4",             "http://host/a%",
      "http://host/?q=<x>",       "http://host/#a#b",           "http://host/{x}",
      "http://host/a\\b",         "http://host/a|b",            "http://host/a^b",
      "http://host/\"",           "http://host/`",              "http://ho st/",
      "http://ho%zzst/",          "http://[::1/",               "http://[::1]x/",
      "http://[]/",               "http://[1:2:3:4:5:6:7:8:9]/", "http://[1:2:3:4:5:6:7]/",
      "http://[1::2::3]/",        "http://[::1.2.3.256]/",      "http://[::01.2.3.4]/",
      "http://[1.2.3.4::]/",      "http://[12345::]/",          "http://[fe80::1%25en0]/",
      "http://[v.x]/",            "http://host:65536/",         "http://host:8a/",
      "http://host:-1/",          "http://a@b@c/",              "http://us er@host/",
      "1http://x",                ":no-scheme",                 "x y:z",
      "a:b\n",                    "http://host/\x7F",           "http://[::1]]/",
  };
  for (const char* text : invalid) EXPECT_FALSE(Url::parse(text).has_value()) << text;
}

TEST(UrlParse, SchemeKeepsItsCase) {
  const auto url = Url::parse("HTTP://x/");
  ASSERT_TRUE(url);
  EXPECT_NE(url->scheme(), "http");
  EXPECT_EQ(url->schemeLowercased(), "http");
  EXPECT_NE(*url, *Url::parse("http://x/"));
}

// Every prefix and suffix of valid texts either fails cleanly or round-trips.
TEST(UrlParse, FragmentsOfValidTextsRoundTripOrFail) {
  for (const auto& c : kValid) {
    const std::string text = c.text;
    for (std::size_t n = 0; n <= text.size(); ++n) {
      for (const std::string& piece : {text.substr(0, n), text.substr(n)}) {
        if (const auto url = Url::parse(piece)) {
          EXPECT_EQ(url->toString(), piece);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tovalune::net
