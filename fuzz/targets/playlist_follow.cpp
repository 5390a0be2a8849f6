// PLS and M3U playlists: the first line is the playlist's own URL, the rest its body.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/playlist_url.h"
#include "net/url.h"
#include "playback/stream/upstream_follow.h"

using namespace tovalune;
using namespace tovalune::stream;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  static const net::Url fallback = *net::Url::parse("http://h.example/dir/list.pls");
  const net::Url playlistURL = fuzz::webURLOr(input.line(), fallback);
  const auto next = nextPlaylistURL(input.rest(), playlistURL);
  if (next) {
    // An entry that leads back to the playlist would be fetched again and again.
    const std::string scheme = next->schemeLowercased();
    fuzz::require(scheme == "http" || scheme == "https");
    fuzz::require(next->withFragment(std::nullopt) != playlistURL.withFragment(std::nullopt));
  }
  (void)isPlaylistResponse(nullptr, playlistURL);
  return 0;
}
