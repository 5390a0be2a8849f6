#include <gtest/gtest.h>

#include "directory/radio_browser_station_group.h"
#include "record_builder.h"

namespace tovalune {
namespace {

using Group = RadioBrowserStationGroup;

std::string joined(const std::vector<std::string>& tokens) {
  std::string text;
  for (const auto& token : tokens) text += (text.empty() ? "" : ", ") + token;
  return text;
}

struct NameCase {
  const char* name;
  const char* tokens;
  const char* normalized;
  const char* cleaned;
};

TEST(DirectoryNames, WorkedNameTable) {
  const NameCase cases[] = {
      {"Jazz FM - AAC 64", "jazz, fm, aac, 64", "jazzfm", "Jazz FM"},
      {"JAZZ FM / HQ", "jazz, fm, hq", "jazzfm", "JAZZ FM"},
      {"Radio Meadow (320k)", "radio, meadow, 320k", "radiomeadow", "Radio Meadow"},
      {"Radio X (MP3)", "radio, x, mp3", "radiox", "Radio X"},
      {"Radio X (HQ) [128k]", "radio, x, hq, 128k", "radiox", "Radio X"},
      {"Radio (AAC+)", "radio, aac", "radio", "Radio"},
      {"Radio - 128 kbps", "radio, 128, kbps", "radio", "Radio"},
      {"Radio 64", "radio, 64", "radio", "Radio"},
      {"Radio 1", "radio, 1", "radio1", "Radio 1"},
      {"Radio 96.5", "radio, 96, 5", "radio5", "Radio 96.5"},
      {"Coast FM 100.7", "coast, fm, 100, 7", "coastfm1007", "Coast FM 100.7"},
      {"Classic Rock [Live]", "classic, rock, live", "classicrock", "Classic Rock [Live]"},
      {"Radio (b (c)", "radio, b, c", "radio", "Radio (b (c)"},
      {"Radio X \u2013 Live/", "radio, x, live", "radioxlive", "Radio X \u2013 Live"},
      {"Nachrichten 128kbit/s", "nachrichten, 128kbit, s", "nachrichtens", "Nachrichten 128kbit/s"},
      {"\u00D61 Caf\u00E9", "o1, cafe", "o1cafe", "\u00D61 Caf\u00E9"},
      {"MP3 128k", "mp3, 128k", "", "MP3 128k"},
      // No letter or digit at all: the name stays, untrimmed.
      {" \u2605\u2605\u2605 ", "", "", " \u2605\u2605\u2605 "},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(joined(Group::searchTokens(c.name, "en_US")), c.tokens);
    EXPECT_EQ(Group::normalizedName(c.name, "en_US"), c.normalized);
    EXPECT_EQ(Group::cleanedDisplayName(c.name, "en_US"), c.cleaned);
  }
}

TEST(DirectoryNames, NoiseTokens) {
  const std::pair<const char*, bool> cases[] = {
      {"aac", true},   {"metadata", true}, {"k", true},      {"12k", true},     {"k12", false},
      {"128k", true},  {"64kbps", true},   {"96kbit", true}, {"7kb", true},     {"9999k", true},
      {"2000s", false}, {"128kbits", false}, {"128", true},  {"0128", true},    {"100", false},
      {"1", false},    {"2000", false},    {"\u00B2", false}, {"\u00BD", false}, {"99999999999999999999k", false},
      {"radio", false}, {"", false},
  };
  for (const auto& [token, noise] : cases) {
    EXPECT_EQ(Group::isNoiseToken(token), noise) << token;
  }
}

TEST(DirectoryNames, QueryMatchIsByTokenPrefixInAnyOrder) {
  const std::vector<std::string> name{"radio", "meadow", "live"};
  EXPECT_TRUE(Group::tokensMatchQuery({}, name));
  EXPECT_TRUE(Group::tokensMatchQuery({"mea", "rad"}, name));
  EXPECT_TRUE(Group::tokensMatchQuery({"live"}, name));
  EXPECT_FALSE(Group::tokensMatchQuery({"eadow"}, name));
  EXPECT_FALSE(Group::tokensMatchQuery({"radio", "x"}, name));
  EXPECT_TRUE(Group::tokensMatchQuery(Group::searchTokens("MEADOW Rádio", "en_US"), name));
}

TEST(DirectoryNames, FoldingFollowsTheLocale) {
  EXPECT_EQ(Group::normalizedName("RADIO IZMIR", "en_US"), "radioizmir");
  EXPECT_EQ(Group::normalizedName("RADIO IZMIR", "tr_TR"), "rad\u0131o\u0131zm\u0131r");
}

TEST(DirectoryNames, RegistrableDomains) {
  const std::pair<const char*, const char*> cases[] = {
      {"Stream.Example.co.uk", "example.co.uk"},
      {"s1.example.ac.jp", "example.ac.jp"},
      {"a.b.example.de", "example.de"},
      {"radio.example.uk", "example.uk"},
      {"1.2.example", "2.example"},
      {"192.168.0.10", "192.168.0.10"},
      {"-1.+2.3", "-1.+2.3"},
      {"localhost", "localhost"},
      {"example.com.", "example.com"},
      {"Example.COM", "example.com"},
      {"a..example.com", "example.com"},
      {"...", ""},
      {"", ""},
  };
  for (const auto& [host, domain] : cases) EXPECT_EQ(Group::registrableDomain(host), domain) << host;
}

TEST(DirectoryNames, DomainsOfARecordKeepDuplicatesInOrder) {
  using directory_test::RecordBuilder;
  const RadioBrowserStation withHomepage =
      RecordBuilder("a", "A", "http://s1.example.com/live").resolved("https://cdn.example.net/x").homepage(
          "https://www.example.com/");
  EXPECT_EQ(Group::registrableDomains(withHomepage),
            (std::vector<std::string>{"example.com", "example.net", "example.com"}));
  const RadioBrowserStation oneHost = RecordBuilder("b", "B", "http://radio.example.org/a");
  EXPECT_EQ(Group::registrableDomains(oneHost), (std::vector<std::string>{"example.org", "example.org"}));
  const RadioBrowserStation noAuthority = RecordBuilder("c", "C", "http:relative");
  EXPECT_TRUE(Group::registrableDomains(noAuthority).empty());
}

}  // namespace
}  // namespace tovalune
