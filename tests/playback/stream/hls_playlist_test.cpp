/*
 * Tests for rewriting HLS playlists so that every URI they name leads back through the local
 * proxy. rewriteHLSPlaylist takes the playlist bytes, the playlist's own URL for resolving
 * relative references, and the proxy prefix. It returns a variant holding either the new bytes or
 * an HLSRewriteFailure, which the helpers below unpack. Each rewritten URI becomes prefix +
 * "/_upstream?url=" + the percent-encoded absolute URL + "&capture=" + a kind, and captureKind
 * later reads that kind back from a request target. The tests also cover unrecordableHLSReason,
 * the output size limit, cancellation and isMediaSegmentURL.
 */
#include "playback/stream/hls_playlist.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "net/percent_encoding.h"
#include "playback/stream/proxy_routing.h"

namespace tovalune::stream {
namespace {

const net::Url playlistURL = *net::Url::parse("https://cdn.example/live/index.m3u8?token=1");

// Builds the expected reference exactly as the rewrite should print it. The URL is encoded with
// the query-value set, which the round-trip test below checks against the proxy's own decoding.
std::string reference(const std::string& absoluteURL, const std::string& capture) {
  return "/TOK/_upstream?url=" + net::percentEncode(absoluteURL, net::urlQueryValueAllowed) + "&capture=" + capture;
}

// Returns the rewritten text, or nullopt if the rewrite returned a failure instead of bytes.
std::optional<std::string> rewritten(const std::string& playlist) {
  const HLSRewrite rewrite = rewriteHLSPlaylist(asBytes(playlist), playlistURL, "/TOK");
  const auto* bytes = std::get_if<Bytes>(&rewrite);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::optional<HLSRewriteFailure> failure(const HLSRewrite& rewrite) {
  const auto* found = std::get_if<HLSRewriteFailure>(&rewrite);
  return found ? std::optional(*found) : std::nullopt;
}

// A variant playlist line gets capture=0, so nested playlists are routed through the proxy but
// never taken as media.
TEST(HlsPlaylist, MasterPlaylistVariantsAreNotCaptured) {
  EXPECT_EQ(rewritten("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\nlow/index.m3u8\n"),
            "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\n" + reference("https://cdn.example/live/low/index.m3u8", "0") +
                "\n");
}

// A line after #EXTINF counts as media even without an extension (chunk?n=1). Other lines count as
// media by extension, after trimming and in any case (seg2.TS), while next.m3u8 gets 0. Blank
// lines and tags pass through unchanged, and absolute URLs are kept as the target.
TEST(HlsPlaylist, MediaSegmentsByTagOrExtension) {
  EXPECT_EQ(rewritten("#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nchunk?n=1\n  seg2.TS  \nnext.m3u8\n"
                      "#EXTINF:6,\n\n#EXT-X-DISCONTINUITY\nhttp://other.example/s.aac\n"),
            "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\n" + reference("https://cdn.example/live/chunk?n=1", "media") +
                "\n" + reference("https://cdn.example/live/seg2.TS", "media") + "\n" +
                reference("https://cdn.example/live/next.m3u8", "0") + "\n#EXTINF:6,\n\n#EXT-X-DISCONTINUITY\n" +
                reference("http://other.example/s.aac", "media") + "\n");
}

// Only the quoted value changes, and the capture kind follows the tag. EXT-X-MAP gives
// initialization, PART and PRELOAD-HINT give media, and MEDIA gives 0. Attribute names match in
// any case, an X-ALT-URI is rewritten as well, and an empty URI is left as it is.
TEST(HlsPlaylist, UriAttributesChangeOnlyTheirValue) {
  EXPECT_EQ(rewritten("#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\",X-A=1\n"
                      "#EXT-X-PART:DURATION=1,uri=\"p1.m4s\"\n#EXT-X-PRELOAD-HINT:TYPE=PART,URI=\"p2.m4s\"\n"
                      "#EXT-X-MEDIA:TYPE=AUDIO,URI=\"a.m3u8\",X-ALT-URI=\"/b.m3u8\"\n#EXT-X-SESSION-KEY:URI=\"\"\n"),
            "#EXTM3U\n#EXT-X-MAP:URI=\"" + reference("https://cdn.example/live/init.mp4", "initialization") +
                "\",X-A=1\n#EXT-X-PART:DURATION=1,uri=\"" + reference("https://cdn.example/live/p1.m4s", "media") +
                "\"\n#EXT-X-PRELOAD-HINT:TYPE=PART,URI=\"" + reference("https://cdn.example/live/p2.m4s", "media") +
                "\"\n#EXT-X-MEDIA:TYPE=AUDIO,URI=\"" + reference("https://cdn.example/live/a.m3u8", "0") +
                "\",X-ALT-URI=\"" + reference("https://cdn.example/b.m3u8", "0") +
                "\"\n#EXT-X-SESSION-KEY:URI=\"\"\n");
  // An opener without a closing quote ends the search; what came before is still rewritten.
  EXPECT_EQ(rewritten("#EXTM3U\n#EXT-X-MEDIA:URI=\"a.m3u8\",NAME=\"x\",URI=\"b\n"),
            "#EXTM3U\n#EXT-X-MEDIA:URI=\"" + reference("https://cdn.example/live/a.m3u8", "0") +
                "\",NAME=\"x\",URI=\"b\n");
}

// With 2000 attributes on one line, every one must be rewritten, not just the first.
TEST(HlsPlaylist, ManyAttributesOnOneLineAreAllRewritten) {
  std::string line = "#EXT-X-MAP:";
  std::string expected = line;
  for (int index = 0; index < 2000; ++index) {
    line += "URI=\"s" + std::to_string(index) + "\",";
    expected += "URI=\"" + reference("https://cdn.example/live/s" + std::to_string(index), "initialization") + "\",";
  }
  EXPECT_EQ(rewritten("#EXTM3U\n" + line + "X\n"), "#EXTM3U\n" + expected + "X\n");
}

TEST(HlsPlaylist, OutputPastTheLimitIsRefused) {
  // One-letter lines under a long playlist URL: each becomes a reference of about 4 KB,
  // so 5,000 of them (10 KB) would come to some 20 MB.
  const net::Url longURL = *net::Url::parse("https://cdn.example/" + std::string(4000, 'p') + "/index.m3u8");
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  for (int index = 0; index < 5000; ++index) playlist += "a\n";
  EXPECT_EQ(failure(rewriteHLSPlaylist(asBytes(playlist), longURL, "/TOK")), HLSRewriteFailure::tooLarge);

  // The same inside one tag line.
  std::string tagLine = "#EXTM3U\n#EXT-X-MAP:";
  for (int index = 0; index < 5000; ++index) tagLine += "URI=\"a\",";
  EXPECT_EQ(failure(rewriteHLSPlaylist(asBytes(tagLine), longURL, "/TOK")), HLSRewriteFailure::tooLarge);

  // A thousand segments under the same URL are fine.
  std::string realistic = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  // A thousand references of about 4 KB each come to some 4 MB and must pass. So the limit lies
  // between that and the 20 MB refused above.
  for (int index = 0; index < 1000; ++index) realistic += "#EXTINF:1,\nseg" + std::to_string(index) + ".ts\n";
  EXPECT_EQ(failure(rewriteHLSPlaylist(asBytes(realistic), longURL, "/TOK")), std::nullopt);
}

// The callback returns true from its eleventh call onward. asked == 11 shows the rewrite stops at
// the first true answer. Both playlists offer far more than eleven checkpoints, so the one-line
// case proves that each attribute is a checkpoint.
TEST(HlsPlaylist, CancellationIsSeenBetweenLinesAndBetweenAttributes) {
  std::string manyLines = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  for (int index = 0; index < 1000; ++index) manyLines += "#EXTINF:1,\ns.ts\n";
  std::string oneLine = "#EXTM3U\n#EXT-X-MAP:";
  for (int index = 0; index < 1000; ++index) oneLine += "URI=\"a\",";
  for (const std::string& playlist : {manyLines, oneLine}) {
    int asked = 0;
    const auto closesSoon = [&asked] { return ++asked > 10; };
    EXPECT_EQ(failure(rewriteHLSPlaylist(asBytes(playlist), playlistURL, "/TOK", closesSoon)),
              HLSRewriteFailure::cancelled);
    EXPECT_EQ(asked, 11);
  }
}

// An AES-128 key makes the playlist unrecordable. Its URIs, the key, segments and map included,
// are still routed through the proxy, but all with capture=0.
TEST(HlsPlaylist, UnrecordablePlaylistsCaptureNothing) {
  const std::string encrypted =
      "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin\"\n#EXTINF:6,\ns1.ts\n#EXT-X-MAP:URI=\"i.mp4\"\n";
  EXPECT_EQ(unrecordableHLSReason(asBytes(encrypted)), "encrypted");
  EXPECT_EQ(rewritten(encrypted), "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"" +
                                      reference("https://cdn.example/live/key.bin", "0") + "\"\n#EXTINF:6,\n" +
                                      reference("https://cdn.example/live/s1.ts", "0") + "\n#EXT-X-MAP:URI=\"" +
                                      reference("https://cdn.example/live/i.mp4", "0") + "\"\n");

  // The byte-range tag matches in lower case and is the reason given even though the playlist is
  // encrypted too; its segment still gets capture=0.
  const std::string byteRange = "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n#EXTINF:6,\n#ext-x-byterange:100@0\ns.ts\n";
  EXPECT_EQ(unrecordableHLSReason(asBytes(byteRange)), "byte-range");
  EXPECT_NE(rewritten(byteRange)->find(reference("https://cdn.example/live/s.ts", "0")), std::string::npos);

  // METHOD=NONE, found after leading spaces and in lower case, does not count as encryption, and
  // neither does EXT-X-SESSION-KEY.
  EXPECT_EQ(unrecordableHLSReason(asBytes("#EXTM3U\n  #ext-x-key:method=none\n#EXTINF:6,\ns.ts\n")), std::nullopt);
  EXPECT_EQ(unrecordableHLSReason(asBytes("#EXTM3U\n#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"k\"\n")), std::nullopt);
}

TEST(HlsPlaylist, LineEndsByteOrderMarkAndUnusableURIs) {
  // The byte order mark is dropped, and the carriage return ends a line of its own, so each CRLF
  // comes out as two newlines with an empty line between them.
  EXPECT_EQ(rewritten("\xEF\xBB\xBF#EXTM3U\r\n#EXT-X-VERSION:3\r\n#EXTINF:1,\r\na.ts\r\n"),
            "#EXTM3U\n\n#EXT-X-VERSION:3\n\n#EXTINF:1,\n\n" + reference("https://cdn.example/live/a.ts", "media") +
                "\n\n");
  // ftp:, data: and text that is not a URL stay untouched, even after #EXTINF.
  EXPECT_EQ(rewritten("#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:1,\nftp://h/a.ts\n#EXTINF:1,\ndata:,x\nnot a url\n"),
            "#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:1,\nftp://h/a.ts\n#EXTINF:1,\ndata:,x\nnot a url\n");
  EXPECT_EQ(rewritten("#EXTM3U\n#EXTINF:1,\na.mp3\n"), std::nullopt);
}

// The segment name mixes &, =, +, %2F and %20, so both lost encoding and a second decoding would
// change the resolved address. The target is cut from the first "/TOK/" up to the final newline.
TEST(HlsPlaylist, SegmentAddressSurvivesTheRoundTripThroughTheProxy) {
  const std::string segment = "a&b=c+d%2Fe%20f.ts?x=1&y=a+b%26c";
  const std::string output = *rewritten("#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:1,\n" + segment + "\n");
  const std::string target = output.substr(output.find("/TOK/"), output.rfind('\n') - output.find("/TOK/"));

  const ProxyRoutes routes{*net::Url::parse("http://station.example/"), "/TOK", "/TOK/"};
  const auto upstream = routes.resolveTarget(target);
  ASSERT_TRUE(upstream.has_value()) << target;
  EXPECT_EQ(upstream->toString(), "https://cdn.example/live/" + segment);
  EXPECT_EQ(captureKind(target, "/TOK"), StreamCaptureResourceKind::hlsMedia);
}

// initialization, media and 1 mean capture, while 0, a different case, a bare name or no parameter
// mean none. When capture appears twice, the first one decides. A full URL with a host is
// accepted, and any target outside _upstream is continuous.
TEST(HlsPlaylist, CaptureKindOfTargets) {
  using Kind = StreamCaptureResourceKind;
  const std::vector<std::pair<std::string, std::optional<Kind>>> cases = {
      {"/TOK/_upstream?url=X&capture=initialization", Kind::hlsInitialization},
      {"/TOK/_upstream?url=X&capture=media", Kind::hlsMedia},
      {"/TOK/_upstream?url=X&capture=1", Kind::hlsMedia},
      {"/TOK/_upstream?capture=media&capture=0", Kind::hlsMedia},
      {"/TOK/_upstream?url=X&capture=0", std::nullopt},
      {"/TOK/_upstream?url=X&capture=MEDIA", std::nullopt},
      {"/TOK/_upstream?url=X&capture", std::nullopt},
      {"/TOK/_upstream?url=X", std::nullopt},
      {"/TOK/_upstream", std::nullopt},
      {"http://127.0.0.1:5000/TOK/_upstream?url=X&capture=media", Kind::hlsMedia},
      {"/TOK/stream", Kind::continuous},
      {"/TOK", Kind::continuous},
      {"/elsewhere?capture=media", Kind::continuous},
  };
  for (const auto& [target, kind] : cases) EXPECT_EQ(captureKind(target, "/TOK"), kind) << target;
}

TEST(HlsPlaylist, MediaSegmentURLs) {
  // Extensions match in any case and the query is ignored; playlists, names with no extension,
  // names with spaces, and an extension that appears only inside the query are refused.
  for (const std::string uri : {"a.ts", "x/y.AAC?q=1", "s.m4s", "s.cmfa", "s.mp4", "s.m4a", "s.mp3"}) {
    EXPECT_TRUE(isMediaSegmentURL(uri)) << uri;
  }
  for (const std::string uri : {"a.m3u8", "a", "a b.ts", "x?f=a.ts"}) EXPECT_FALSE(isMediaSegmentURL(uri)) << uri;
}

}  // namespace
}  // namespace tovalune::stream
