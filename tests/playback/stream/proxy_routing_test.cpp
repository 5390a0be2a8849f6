/*
 * Tests the proxy's routing helpers with tables of expected strings. entryPath turns a station's
 * playlist path into the path a player requests. makeLocalURL builds the loopback address handed
 * to the player. ProxyRoutes::resolveTarget maps a player's request target back onto a station
 * URL, or gives nothing when the target is not for this proxy.
 */
#include "playback/stream/proxy_routing.h"
#include "support/parsed_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tovalune::stream {
namespace {

using test::url;

TEST(ProxyRouting, EntryPath) {
  // A ".m3u" or ".pls" ending, in any case, becomes ".stream", unless the rest already ends in an
  // audio extension; then the playlist ending is only dropped ("/high.mp3.m3u" gives "/high.mp3").
  // ".m3u8" and other paths stay as they are.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/live.m3u", "/live.stream"}, {"/Radio.PLS", "/Radio.stream"}, {"/a/b.M3U", "/a/b.stream"},
      {"/high.mp3.m3u", "/high.mp3"}, {"/x.aac.pls", "/x.aac"},       {"/x.AAC.pls", "/x.AAC"},
      {"/list.m3u8", "/list.m3u8"},   {"/", "/"},                     {"/stream.mp3", "/stream.mp3"},
  };
  for (const auto& [path, entry] : cases) EXPECT_EQ(entryPath(path), entry) << path;
}

TEST(ProxyRouting, LocalURL) {
  EXPECT_EQ(makeLocalURL(4567, "TOKEN", url("http://radio.example"))->toString(), "http://127.0.0.1:4567/TOKEN/");
  EXPECT_EQ(makeLocalURL(4567, "TOKEN", url("https://radio.example:8443/listen.pls?sid=1"))->toString(),
            "http://127.0.0.1:4567/TOKEN/listen.stream?sid=1");
  EXPECT_EQ(makeLocalURL(4567, "TOKEN", url("http://radio.example/a%20b.mp3?"))->toString(),
            "http://127.0.0.1:4567/TOKEN/a%20b.mp3?");
}

TEST(ProxyRouting, ResolveTarget) {
  // Station URL, token prefix and entry path, in that order.
  const ProxyRoutes routes{url("http://radio.example:8000/live.pls?sid=1"), "/TOK", "/TOK/live.stream"};
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/TOK/live.stream?x=2", "http://radio.example:8000/live.pls?x=2"},
      {"/TOK/live.stream", "http://radio.example:8000/live.pls"},
      {"/TOK", "http://radio.example:8000/live.pls"},
      {"/TOK?q", "http://radio.example:8000/live.pls?q"},
      {"/TOK/", "http://radio.example:8000/"},
      {"/TOK/other/path?a=b", "http://radio.example:8000/other/path?a=b"},
      {"http://127.0.0.1:1234/TOK/live.stream?x", "http://radio.example:8000/live.pls?x"},
      {"http://localhost/TOK/x", "http://radio.example:8000/x"},
      {"/TOK/_upstream?url=https%3A%2F%2Fcdn.example%2Fseg.ts%3Fa%3D1&capture=media", "https://cdn.example/seg.ts?a=1"},
      {"/TOK/_upstream?capture=0&url=HTTP://cdn.example/x", "HTTP://cdn.example/x"},
      // Unusable "url" items fall through to the station's host.
      {"/TOK/_upstream?url=ftp%3A%2F%2Fcdn.example%2Fx", "http://radio.example:8000/_upstream?url=ftp%3A%2F%2Fcdn.example%2Fx"},
      {"/TOK/_upstream?capture=media", "http://radio.example:8000/_upstream?capture=media"},
      {"/TOK/_upstream?url=", "http://radio.example:8000/_upstream?url="},
      {"/TOK/_upstream?url=not%20a%20url", "http://radio.example:8000/_upstream?url=not%20a%20url"},
      {"/TOK/_upstream", "http://radio.example:8000/_upstream"},
      // Not ours.
      {"/OTHER/live.stream", std::nullopt},
      {"/TOKEN/live.stream", std::nullopt},
      {"/", std::nullopt},
      {"*", std::nullopt},
      {"//TOK/live.stream", std::nullopt},
      {"http://example.com/TOK/live.stream", std::nullopt},
      {"http://127.0.0.2/TOK/live.stream", std::nullopt},
      {"http://LOCALHOST/TOK/live.stream", std::nullopt},
      // Text that makes no valid URL.
      {"/TOK/a b", std::nullopt},
      {"/TOK/x?a b", std::nullopt},
  };
  for (const auto& [target, expected] : cases) {
    const auto resolved = routes.resolveTarget(target);
    // Compares as optional strings so a failure prints the resolved URL next to the target.
    EXPECT_EQ(resolved ? std::optional<std::string>(resolved->toString()) : std::nullopt, expected) << target;
  }
}

TEST(ProxyRouting, EntryWithoutStationPath) {
  const ProxyRoutes routes{url("http://radio.example"), "/TOK", "/TOK/"};
  // With entry "/TOK/", the bare prefix resolves to the station root "/". The query case below
  // expects no "/" before "?a=1".
  EXPECT_EQ(routes.resolveTarget("/TOK")->toString(), "http://radio.example/");
  EXPECT_EQ(routes.resolveTarget("/TOK/?a=1")->toString(), "http://radio.example?a=1");
}

}  // namespace
}  // namespace tovalune::stream
