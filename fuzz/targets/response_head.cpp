// Upstream response heads and the player's request head, as the proxy reads them.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz/fuzz_input.h"
#include "net/url.h"
#include "playback/stream/proxy_request.h"
#include "playback/stream/response_head.h"
#include "playback/stream/upstream_follow.h"
#include "playback/stream/upstream_response.h"

using namespace tovalune;
using namespace tovalune::stream;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView input(data, size);
  // The head runs up to and including the blank line; what follows came with it.
  const std::size_t terminator = asText(input).find("\r\n\r\n");
  // Without a blank line, the whole input counts as head and no body follows. For "A\r\n\r\nBB",
  // find returns 1, headLength is 5 and the body is "BB".
  const std::size_t headLength = terminator == std::string::npos ? size : terminator + 4;
  const auto response = UpstreamResponse::parse(input.first(headLength), input.subspan(headLength));
  if (response) {
    static const net::Url fetched = *net::Url::parse("http://h.example/dir/stream?x=1");
    // The response must carry exactly the bytes after the head as its initial body: 7 - 5 = 2
    // bytes in that example.
    fuzz::require(response->initialBodyData.size() == size - headLength);
    // Every header line read must be found again through header() by its lowercased name.
    for (const auto& line : response->headerLines) fuzz::require(response->header(line.lowercasedName) != nullptr);
    (void)response->statusCode();
    (void)response->contentLength();
    // A meta interval, when one is reported, must be positive.
    if (const auto interval = response->icyMetaInterval()) fuzz::require(*interval > 0);
    (void)response->icyName();
    (void)response->isChunked();
    (void)responseHead(*response, {"connection", "content-length", "transfer-encoding"},
                       {{"Content-Length", "12"}, {"Connection", "close"}});
    (void)responseHead(*response, {"content-length", "icy-metaint"}, {});
    // Any redirect location, taken relative to `fetched`, must have an http or https scheme.
    if (const auto location = redirectLocation(*response, fetched)) {
      const std::string scheme = location->schemeLowercased();
      fuzz::require(scheme == "http" || scheme == "https");
    }
    (void)isPlaylistResponse(response->header("content-type"), fetched);
  }
  // The request parser gets the whole input, head and trailing bytes together, independently of
  // the response parse above.
  if (const auto request = ProxyRequest::parse(input)) {
    (void)request->header("range");
  }
  return 0;
}
