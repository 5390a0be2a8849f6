/*
 * Tests how an upstream response head is parsed and how the head sent to the player is rebuilt
 * from it. UpstreamResponse::parse takes the head and the body bytes read with it separately;
 * accessors then derive the status code, content length, ICY metadata interval, chunked transfer
 * and station name from the header lines. responseHead rewrites an ICY status line, drops headers
 * by lowercased name and appends extra ones, while errorResponse builds a complete plain-text
 * reply. If parsing fails, the parsed helper marks the test as failed but returns an empty
 * response so later checks still run.
 */
#include "playback/stream/upstream_response.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "playback/stream/response_head.h"

namespace tovalune::stream {
namespace {

UpstreamResponse parsed(const std::string& head, const std::string& body = {}) {
  auto response = UpstreamResponse::parse(asBytes(head), asBytes(body));
  EXPECT_TRUE(response.has_value()) << head;
  return response.value_or(UpstreamResponse{});
}

UpstreamResponse withStatusAndHeader(const std::string& statusLine, const std::string& header) {
  return parsed(statusLine + "\r\n" + header + "\r\n\r\n");
}

std::string asString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(UpstreamResponse, KeepsEveryHeaderLineAndTheLastValuePerName) {
  // The line without a colon is dropped, both cookie lines are kept, header() answers with the
  // later one, and the Location value loses its surrounding spaces.
  const std::string head =
      "ICY 200 OK\r\nSet-Cookie: a=1\r\nno colon here\r\nLocation:  http://h:8000/x?y=1 \r\nset-cookie: b=2\r\n\r\n";
  const UpstreamResponse response = parsed(head, "body");
  EXPECT_EQ(response.statusLine, "ICY 200 OK");
  ASSERT_EQ(response.headerLines.size(), 3U);
  EXPECT_EQ(response.headerLines[0].name, "Set-Cookie");
  EXPECT_EQ(response.headerLines[0].lowercasedName, "set-cookie");
  EXPECT_EQ(response.headerLines[2].value, "b=2");
  EXPECT_EQ(*response.header("set-cookie"), "b=2");
  EXPECT_EQ(*response.header("location"), "http://h:8000/x?y=1");
  // rawHeaderData keeps the head byte for byte, including the dropped line and the untrimmed
  // values.
  EXPECT_EQ(asString(response.rawHeaderData), head);
  EXPECT_EQ(asString(response.initialBodyData), "body");
  // An empty status line makes the whole parse fail.
  EXPECT_FALSE(UpstreamResponse::parse(asBytes("\r\nA: b\r\n\r\n"), {}).has_value());
}

TEST(UpstreamResponse, StatusCode) {
  // The code is the second field separated by spaces, so runs of spaces are fine and a leading +
  // is accepted; a missing or non-numeric field gives nullopt.
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"HTTP/1.1 200 OK", 200}, {"ICY 200 OK", 200},         {"HTTP/1.1   302   Found", 302},
      {"HTTP/1.1 +206 P", 206}, {"HTTP/1.1", std::nullopt}, {"HTTP/1.1 2x0 OK", std::nullopt},
  };
  for (const auto& [line, code] : cases) EXPECT_EQ(parsed(line + "\r\n\r\n").statusCode(), code) << line;
}

TEST(UpstreamResponse, DerivedHeaderValues) {
  EXPECT_EQ(withStatusAndHeader("HTTP/1.1 200 OK", "Content-Length: 2048").contentLength(), 2048);
  // A negative, empty or two-number length gives nullopt instead of a partial value.
  EXPECT_EQ(withStatusAndHeader("HTTP/1.1 200 OK", "Content-Length: -1").contentLength(), std::nullopt);
  EXPECT_EQ(withStatusAndHeader("HTTP/1.1 200 OK", "Content-Length:").contentLength(), std::nullopt);
  EXPECT_EQ(withStatusAndHeader("HTTP/1.1 200 OK", "Content-Length: 12 34").contentLength(), std::nullopt);
  EXPECT_EQ(withStatusAndHeader("ICY 200 OK", "icy-metaint: 8192").icyMetaInterval(), 8192);
  // A zero or negative interval gives nullopt, the same as a missing header.
  EXPECT_EQ(withStatusAndHeader("ICY 200 OK", "icy-metaint: 0").icyMetaInterval(), std::nullopt);
  EXPECT_EQ(withStatusAndHeader("ICY 200 OK", "icy-metaint: -16").icyMetaInterval(), std::nullopt);
  // chunked is found without regard to case anywhere in the comma-separated list.
  EXPECT_TRUE(withStatusAndHeader("HTTP/1.1 200 OK", "Transfer-Encoding: gzip, Chunked").isChunked());
  EXPECT_FALSE(withStatusAndHeader("HTTP/1.1 200 OK", "Content-Length: 3").isChunked());
}

TEST(UpstreamResponse, IcyNameRestoresUtf8SentAsBytes) {
  // Header bytes that form valid UTF-8 are read as UTF-8, and trailing spaces are trimmed.
  EXPECT_EQ(withStatusAndHeader("ICY 200 OK", "icy-name: Caf\xC3\xA9 Radio ").icyName(), "Caf\xC3\xA9 Radio");
  // Not UTF-8: the name stays as read (ISO Latin-1).
  EXPECT_EQ(withStatusAndHeader("ICY 200 OK", "icy-name: Caf\xE9").icyName(), "Caf\xC3\xA9");
  // A blank name and a missing icy-name header both give nullopt.
  EXPECT_EQ(withStatusAndHeader("ICY 200 OK", "icy-name:   ").icyName(), std::nullopt);
  EXPECT_EQ(withStatusAndHeader("ICY 200 OK", "icy-genre: x").icyName(), std::nullopt);
}

TEST(ResponseHead, RewritesIcyStatusAndAppliesHeaderChanges) {
  const std::vector<std::pair<std::string, std::string>> statusLines = {
      {"ICY 200 OK", "HTTP/1.1 200 OK"}, {"icy 200 ok", "HTTP/1.1 200 ok"}, {"HTTP/1.0 200 OK", "HTTP/1.0 200 OK"}};
  for (const auto& [upstream, player] : statusLines) {
    const UpstreamResponse response = parsed(upstream + "\r\nContent-Type: audio/mpeg\r\n\r\n");
    EXPECT_EQ(asString(responseHead(response, {}, {})), player + "\r\nContent-Type: audio/mpeg\r\n\r\n");
  }

  const UpstreamResponse response =
      parsed("ICY 200 OK\r\nicy-metaint: 16\r\nContent-Type: audio/aacp\r\nContent-Length: 9\r\nX-A: 1\r\nX-A: 2\r\n\r\n");
  // Every line of each removed name goes, the repeated X-A lines keep their order, and added
  // headers follow the kept ones.
  EXPECT_EQ(asString(responseHead(response, {"content-length", "icy-metaint"}, {{"Connection", "close"}})),
            "HTTP/1.1 200 OK\r\nContent-Type: audio/aacp\r\nX-A: 1\r\nX-A: 2\r\nConnection: close\r\n\r\n");
}

TEST(ResponseHead, KeepsLatin1BytesAndFallsBackToUtf8) {
  const UpstreamResponse response = parsed("HTTP/1.1 200 OK\r\nicy-name: Caf\xE9\r\n\r\n");
  EXPECT_EQ(asString(responseHead(response, {}, {})), "HTTP/1.1 200 OK\r\nicy-name: Caf\xE9\r\n\r\n");
  // Once an added value needs UTF-8, the whole head is written as UTF-8, so the kept one-byte
  // value becomes two bytes.
  EXPECT_EQ(asString(responseHead(response, {}, {{"X-Euro", "\xE2\x82\xAC"}})),
            "HTTP/1.1 200 OK\r\nicy-name: Caf\xC3\xA9\r\nX-Euro: \xE2\x82\xAC\r\n\r\n");
}

TEST(ResponseHead, ErrorResponse) {
  // The reason text doubles as the body, so Content-Length is its byte length: 16.
  EXPECT_EQ(errorResponse(502, "Bad upstream URL"),
            "HTTP/1.1 502 Bad upstream URL\r\nContent-Type: text/plain\r\nContent-Length: 16\r\n"
            "Connection: close\r\n\r\nBad upstream URL");
}

}  // namespace
}  // namespace tovalune::stream
