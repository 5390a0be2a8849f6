// URL references and percent-decoding. A parsed reference writes back exactly as read,
// and whatever it resolves to parses again to the same URL.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "net/percent_encoding.h"
#include "net/url.h"

using namespace tovalune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::string_view baseText = input.line();
  const std::string_view text = input.restText();

  // Encoding the decoded bytes, leaving only unreserved characters bare, and then decoding again
  // must match decoding the original text directly.
  if (const auto decoded = net::percentDecodeBytes(text)) {
    fuzz::require(net::percentDecode(net::percentEncode(*decoded, net::unreserved)) == net::percentDecode(text));
  }
  (void)net::decodeQueryItems(text);

  const auto url = net::Url::parse(text);
  if (!url) return 0;
  // Parsing loses nothing: toString gives back the input text byte for byte.
  fuzz::require(url->toString() == text);
  (void)url->decodedHost();
  (void)url->decodedPath();
  (void)url->pathExtension();
  (void)url->queryItems();
  (void)url->port();
  (void)url->toStringWithoutUserInfo();
  (void)url->hostForHeader();
  (void)url->requestTarget();
  (void)url->withQueryItems(url->queryItems());

  // Resolution is tried only against a base that parses and has a scheme. The result must have a
  // scheme too, and must survive a toString and parse round trip unchanged.
  if (const auto base = net::Url::parse(baseText); base && base->hasScheme()) {
    if (const auto resolved = base->resolved(*url)) {
      fuzz::require(resolved->hasScheme());
      fuzz::require(net::Url::parse(resolved->toString()) == resolved);
    }
  }
  return 0;
}
