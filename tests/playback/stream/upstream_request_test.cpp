/*
 * Tests the request the proxy sends upstream. ProxyRequest::parse reads the player's request head,
 * upstreamHostHeader builds the Host value from URL and port, and upstreamRequest combines the
 * parsed player request with the upstream URL and port into the exact bytes sent. If parsing
 * fails, the request helper marks the test as failed but still returns an empty request, so the
 * checks after it still run.
 */
#include "playback/stream/upstream_request.h"

#include <gtest/gtest.h>

#include "playback/stream/proxy_request.h"
#include "support/parsed_url.h"

namespace tovalune::stream {
namespace {

ProxyRequest request(const std::string& head) {
  auto parsed = ProxyRequest::parse(asBytes(head));
  EXPECT_TRUE(parsed.has_value()) << head;
  return parsed.value_or(ProxyRequest{});
}

using test::url;

TEST(ProxyRequest, ParsesRequestLineAndHeaders) {
  // Extra spaces in the request line and before a header's colon are tolerated, lookups ignore
  // case, a repeated name keeps its last value, and a line without a colon is ignored.
  const ProxyRequest parsed = request("GET   /t/x?y   HTTP/1.1\r\nRANGE : bytes=0-\r\nX: 1\r\nx: 2\r\nno colon\r\n\r\n");
  EXPECT_EQ(parsed.method, "GET");
  EXPECT_EQ(parsed.target, "/t/x?y");
  EXPECT_EQ(*parsed.header("range"), "bytes=0-");
  EXPECT_EQ(*parsed.header("x"), "2");
  // The HTTP version may be missing, and the method keeps its case.
  EXPECT_EQ(request("get /x\r\n\r\n").method, "get");
  // A request line with no target, or with nothing but spaces, is rejected.
  EXPECT_FALSE(ProxyRequest::parse(asBytes("GET\r\n\r\n")).has_value());
  EXPECT_FALSE(ProxyRequest::parse(asBytes("   \r\n\r\n")).has_value());
}

TEST(UpstreamRequest, HostHeader) {
  struct Case {
    std::string url;
    int port;
    std::string host;
  };
  // The port is left out only when it is the scheme's default, 80 for http and 443 for https, so
  // https on 80 keeps :80; IPv6 hosts keep their brackets.
  const std::vector<Case> cases = {
      {"http://radio.example/x", 80, "radio.example"},
      {"http://radio.example:80/x", 80, "radio.example"},
      {"http://radio.example:8000/x", 8000, "radio.example:8000"},
      {"https://radio.example/x", 443, "radio.example"},
      {"https://radio.example:80/x", 80, "radio.example:80"},
      {"http://radio.example:443/x", 443, "radio.example:443"},
      {"http://[::1]:8000/x", 8000, "[::1]:8000"},
      {"https://[2001:db8::1]/x", 443, "[2001:db8::1]"},
  };
  for (const Case& c : cases) EXPECT_EQ(upstreamHostHeader(url(c.url), c.port), c.host) << c.url;
}

TEST(UpstreamRequest, FixedHeadersInOrder) {
  // Only the method and Range come from the player; the path comes from the upstream URL, with an
  // empty path sent as /. The player's User-Agent is replaced, and the header order is fixed with
  // Range last.
  EXPECT_EQ(upstreamRequest(request("GET /a HTTP/1.1\r\nRange: bytes=10-\r\nUser-Agent: player\r\n\r\n"),
                            url("http://radio.example:8000"), 8000),
            "GET / HTTP/1.1\r\nHost: radio.example:8000\r\nUser-Agent: Tovalune/1.0\r\nAccept: */*\r\n"
            "Icy-MetaData: 1\r\nConnection: close\r\nRange: bytes=10-\r\n\r\n");
  // HEAD is sent without Icy-MetaData, and a trailing ? stays in the target.
  EXPECT_EQ(upstreamRequest(request("HEAD /a HTTP/1.1\r\n\r\n"), url("https://radio.example/live?"), 443),
            "HEAD /live? HTTP/1.1\r\nHost: radio.example\r\nUser-Agent: Tovalune/1.0\r\nAccept: */*\r\n"
            "Connection: close\r\n\r\n");
}

TEST(UpstreamRequest, RangeWithLineBreaksOrNulIsNotForwarded) {
  // The third value is built with an explicit length so its NUL byte survives; CR, LF or NUL drops
  // the whole Range header instead of letting it split into extra lines.
  for (const std::string& range : {std::string("bytes=0-\nX-Injected: 1"), std::string("bytes=0-\rX: 1"),
                                  std::string("bytes=0-\0", 9)}) {
    const ProxyRequest player = request("GET /a HTTP/1.1\r\nRange: " + range + "\r\n\r\n");
    const std::string sent = upstreamRequest(player, url("http://radio.example/a"), 80);
    EXPECT_EQ(sent.find("Range"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("Injected"), std::string::npos) << sent;
  }
}

}  // namespace
}  // namespace tovalune::stream
