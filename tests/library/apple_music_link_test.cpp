/*
 * Runs a table of links through validatedAppleMusicURL. Only https links on four exact hosts pass,
 * matched without regard to case. Look-alike suffixes, hosts placed in the path or after user
 * info, percent-encoded hosts, other schemes, scheme-relative links, bare text and an absent URL
 * are all rejected.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "library/apple_music_link.h"

namespace tovalune {
namespace {

TEST(AppleMusicLink, OnlyHttpsLinksOnTheAcceptedHostsPass) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://music.apple.com/us/album/x/1?i=2", true},
      {"https://geo.music.apple.com/us/song/1", true},
      {"https://itunes.apple.com/us/album/1", true},
      {"https://geo.itunes.apple.com/us/album/1", true},
      {"HTTPS://MUSIC.Apple.COM/us/song/1", true},
      {"http://music.apple.com/us/song/1", false},
      {"music://music.apple.com/us/song/1", false},
      {"https://music.apple.com.example.net/us/song/1", false},
      {"https://evil.example/music.apple.com", false},
      {"https://user@evil.example/", false},
      {"https://music%2Eapple.com/us", false},
      {"//music.apple.com/us/song/1", false},
      {"music.apple.com/us/song/1", false},
  };
  for (const auto& [text, passes] : cases) {
    const std::optional<net::Url> url = net::Url::parse(text);
    // Every case must parse, so each rejection comes from the validator and not the parser.
    ASSERT_TRUE(url) << text;
    const std::optional<net::Url> validated = validatedAppleMusicURL(url);
    EXPECT_EQ(validated.has_value(), passes) << text;
    if (validated) {
      // A link that passes is returned exactly as given, case included.
      EXPECT_EQ(validated->toString(), text) << "the link itself, unchanged";
    }
  }
  EXPECT_FALSE(validatedAppleMusicURL(std::nullopt));
}

}  // namespace
}  // namespace tovalune
