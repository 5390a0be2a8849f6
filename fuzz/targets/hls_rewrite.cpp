// HLS playlists: the first line is the playlist's URL, the rest its body. Every rewrite
// stays within its size limit, and every local reference in it carries a web URL.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/fuzz_input.h"
#include "fuzz/playlist_url.h"
#include "net/url.h"
#include "playback/stream/hls_playlist.h"

using namespace tovalune;
using namespace tovalune::stream;

namespace {

constexpr std::string_view tokenPrefix = "/TOK";

void checkRewritten(const Bytes& rewritten) {
  fuzz::require(rewritten.size() <= maxRewrittenPlaylistBytes);
  const std::string routePrefix = std::string(tokenPrefix) + std::string(upstreamRoutePath) + "?url=";
  std::string_view text = asText(rewritten);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A local reference carries an absolute web URL that decodes back unchanged.
    if (line.starts_with(routePrefix) && net::Url::parse(line)) {
      const auto items = net::decodeQueryItems(line.substr(line.find('?') + 1));
      fuzz::require(items && !items->empty() && items->front().value);
      const auto target = net::Url::parse(*items->front().value);
      fuzz::require(target && (target->schemeLowercased() == "http" || target->schemeLowercased() == "https"));
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  static const net::Url fallback = *net::Url::parse("https://cdn.example/live/index.m3u8");
  const net::Url playlistURL = fuzz::webURLOr(input.line(), fallback);
  const ByteView body = input.rest();
  const HLSRewrite rewrite = rewriteHLSPlaylist(body, playlistURL, tokenPrefix);
  if (const auto* rewritten = std::get_if<Bytes>(&rewrite)) checkRewritten(*rewritten);
  (void)unrecordableHLSReason(body);
  (void)captureKind(asText(body), tokenPrefix);
  (void)isMediaSegmentURL(asText(body));
  return 0;
}
