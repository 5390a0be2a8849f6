#include <gtest/gtest.h>

#include "library/stream_address_key.h"

namespace tovalune {
namespace {

std::string keyOf(std::string_view text) {
  const auto url = net::Url::parse(text);
  EXPECT_TRUE(url.has_value()) << text;
  return url ? normalizedStreamKey(*url) : std::string();
}

struct KeyCase {
  const char* url;
  const char* key;
};

TEST(NormalizedStreamKey, WorkedExamplesAndEdgeCases) {
  const KeyCase cases[] = {
      // The worked examples.
      {"https://WWW.radio.example:443/Live/Stream.MP3/?utm_source=web", "radio.example/live/stream.mp3"},
      {"http://radio.example/live/stream.mp3", "radio.example/live/stream.mp3"},
      {"http://radio.example/live/stream.mp3?sid=7&utm_medium=x", "radio.example/live/stream.mp3?sid=7"},
      {"http://radio.example:8000/;stream.mp3", "radio.example:8000"},
      {"http://radio.example/radio;jsessionid=AB12/live", "radio.example/radio;jsessionid=ab12/live"},
      {"https://radio.example:80/live", "radio.example/live"},
      {"http://radio.example/stream?type=http&id=abc&nocache=1&x", "radio.example/stream"},
      {"http://radio.example/stream?id=42&Quality=High", "radio.example/stream?id=42&Quality=High"},
      {"http://radio.example///", "radio.example"},
      // Host edge cases: "www." alone keeps going, only one prefix is dropped.
      {"http://WWW./live", "/live"},
      {"http://www.www.radio.example/a", "www.radio.example/a"},
      {"http://radio.example:8443/a", "radio.example:8443/a"},
      // Only the last ";" parameter goes, and only without a "/" after it.
      {"http://radio.example/a;x=1;y=2", "radio.example/a;x=1"},
      {"http://radio.example/a;x=1/b", "radio.example/a;x=1/b"},
      // Percent-escapes in the path are decoded before lower-casing.
      {"http://radio.example/Caf%C3%89/Live", "radio.example/caf\u00e9/live"},
      // User info and fragment never reach the key.
      {"http://user:pw@radio.example/a#top", "radio.example/a"},
      // Kept items are re-encoded with their case; all-dropped queries leave no "?".
      {"http://radio.example/s?utm_source=a&UTM_Medium=b&Ref=c", "radio.example/s"},
      {"http://radio.example/s?q=a%26b", "radio.example/s?q=a%26b"},
      // No host: the whole text, trimmed of "/" and lower-cased.
      {"file:///Music/Stream.MP3/", "file:///music/stream.mp3"},
      {"Mailto:Radio@Example.ORG?Subject=X", "mailto:radio@example.org?subject=x"},
  };
  for (const auto& testCase : cases) EXPECT_EQ(keyOf(testCase.url), testCase.key) << testCase.url;
}

struct ItemCase {
  const char* name;
  std::optional<std::string> value;
  bool dropped;
};

TEST(NormalizedStreamKey, TrackingQueryItems) {
  const ItemCase cases[] = {
      {"sid", std::nullopt, true},
      {"sid", "", true},
      {"sid", "7", false},
      {"utm_source", "web", true},
      {"UTM_Medium", "x", true},
      {"Ref", "home", true},
      {"csegid", "1", true},
      {"_", "123", true},
      {"type", "HTTP", true},
      {"type", "https", false},
      {"id", "-17", false},
      {"id", "+17", false},
      {"ID", "9223372036854775807", false},
      {"id", "-9223372036854775808", false},
      {"id", "9223372036854775808", true},
      {"id", "17a", true},
      {"id", "1.5", true},
      {"id", " 17", true},
      {"id", "-", true},
      {"id", "\u0661\u0662", true},  // Arabic-Indic digits are not ASCII digits
      {"quality", "High", false},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(isTrackingQueryItem(net::QueryItem{testCase.name, testCase.value}),
              testCase.dropped)
        << testCase.name << "=" << testCase.value.value_or("<none>");
  }
  EXPECT_EQ(trackingQueryItemNames().size(), 12U);
}

}  // namespace
}  // namespace tovalune
