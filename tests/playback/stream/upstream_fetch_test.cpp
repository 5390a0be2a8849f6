// The proxy's upstream fetch end to end against the loopback server: redirects,
// playlists, HLS rewriting, ICY and chunked bodies, callback order and TLS.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "library/log/app_log.h"
#include "net/percent_encoding.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/settings/user_defaults.h"
#include "playback/stream/stream_proxy_server.h"
#include "playback/stream/tls_client.h"
#include "proxy_test_support.h"
#include "support/icy_stream.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace tovalune::stream {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::Response;
using testing::CallbackRecorder;
using testing::fetchThroughProxy;
using testing::HttpReply;
using testing::startProxy;

using Events = std::vector<std::string>;

// Builds the request target from the proxy's local URL. A player request for this target makes the
// proxy fetch the upstream URL it was started with.
std::string entryTarget(const StreamProxyServer& server) { return server.localURL().requestTarget(); }

// Builds deterministic bytes where byte i is (i * 7) mod 256; for example, i = 37 gives 259 mod
// 256 = 3. Because 7 and 256 share no factor, each run of 256 bytes holds every byte value once.
// So a dropped, doubled or leftover ICY metadata byte changes the compared audio.
std::string sampleAudio(std::size_t size) {
  std::string audio;
  for (std::size_t i = 0; i < size; ++i) audio += static_cast<char>((i * 7) % 256);
  return audio;
}

// Certificates for the whole test program; the proxy trusts their CA from the first use on.
const test::TestPki& pki() {
  // Function-local statics are built once, on first call, and live to program exit. The generated
  // certificate files therefore stay on disk for every later test.
  static const test::TempDir directory("tovalune-proxy-tls");
  static const test::TestPki generated = [] {
    test::TestPki created = test::TestPki::generate(directory.path());
    // This runs only inside the one-time initializer, so the CA is registered once. A failure is
    // reported against whichever test first calls pki().
    EXPECT_TRUE(TlsTrust::addTestAuthority(created.caCertificate));
    return created;
  }();
  return generated;
}

// The upstream head is the proxy's own. The client's User-Agent and X-Player lines are dropped,
// and only Range is carried over. The query "a=1&b", including the key with no value, reaches
// upstream byte for byte.
TEST(UpstreamFetch, SendsItsOwnRequestHead) {
  LoopbackServer upstream;
  upstream.route("/live", Response::fixed("x"));
  const auto server = startProxy(upstream.url("/live?a=1&b"));
  ASSERT_TRUE(server);
  // The third argument adds raw header lines to the player's request.
  fetchThroughProxy(*server, entryTarget(*server), "Range: bytes=3-\r\nUser-Agent: Player\r\nX-Player: 1\r\n");

  const auto request = upstream.requests().at(0);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/live?a=1&b");
  // Comparing the whole raw head pins the header order too. Host gets the upstream port, followed
  // by the fixed User-Agent, Accept, Icy-MetaData: 1 and Connection: close, then the forwarded
  // Range.
  EXPECT_EQ(request.rawHead, "GET /live?a=1&b HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(upstream.port()) +
                                 "\r\nUser-Agent: Tovalune/1.0\r\nAccept: */*\r\nIcy-MetaData: 1\r\n"
                                 "Connection: close\r\nRange: bytes=3-\r\n\r\n");
}

TEST(UpstreamFetch, BracketsAnIPv6HostInTheHostHeader) {
  std::unique_ptr<LoopbackServer> upstream;
  test::LoopbackServerOptions options;
  options.alsoIPv6 = true;
  // Building the server throws when the machine has no IPv6 loopback; that case is skipped rather
  // than failed.
  try {
    upstream = std::make_unique<LoopbackServer>(options);
  } catch (const std::exception& error) {
    GTEST_SKIP() << "no IPv6 loopback: " << error.what();
  }
  upstream->route("/v6", Response::fixed("six"));
  const auto server = startProxy(upstream->url("/v6", "[::1]"));
  ASSERT_TRUE(server);
  EXPECT_EQ(fetchThroughProxy(*server, entryTarget(*server)).body, "six");
  // The Host header must bracket the literal address before appending the port, giving
  // "[::1]:<port>".
  EXPECT_EQ(upstream->requests().at(0).header("Host"), "[::1]:" + std::to_string(upstream->port()));
}

// The relative location "../b/next?x=1", resolved against /a/start, gives /b/next?x=1. The second
// hop is a 307 to an absolute URL.
TEST(UpstreamFetch, FollowsRedirectsWithTheSameRequest) {
  LoopbackServer upstream;
  upstream.route("/a/start", Response::redirect(302, "../b/next?x=1"));
  upstream.route("/b/next", Response::redirect(307, upstream.url("/final")));
  upstream.route("/final", Response::fixed("payload", "audio/mpeg"));
  const auto server = startProxy(upstream.url("/a/start"));
  ASSERT_TRUE(server);
  const HttpReply reply = fetchThroughProxy(*server, entryTarget(*server), "Range: bytes=0-\r\n");
  EXPECT_EQ(reply.statusLine(), "HTTP/1.1 200 OK");
  EXPECT_EQ(reply.body, "payload");
  const auto requests = upstream.requests();
  // There is one upstream request per hop: two redirects plus the final fetch.
  ASSERT_EQ(requests.size(), 3U);
  EXPECT_EQ(requests[1].target, "/b/next?x=1");
  // Every hop repeats the client's method and Range header, so following a redirect never turns
  // the request into a different one.
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Range"), "bytes=0-");
  }
}

TEST(UpstreamFetch, ARedirectTheProxyWillNotFollowIsABadUpstream) {
  // Relayed, any of these would make the player fetch the location itself, around the proxy.
  LoopbackServer plain;
  plain.route("/plain", Response::fixed("plain audio", "audio/mpeg"));
  // The https server presents pki().server; its URLs use the host name "localhost".
  LoopbackServer secure(test::LoopbackServerOptions{.tls = pki().server});
  struct Case {
    const char* label;
    std::string location;
  };
  // The three rejected locations are a non-http scheme, a location with spaces that fails to
  // parse, and a drop from https to plain http.
  const Case cases[] = {
      {"another scheme", "ftp://files.example/live"},
      {"unparseable", "/live stream?a b"},
      {"https down to http", plain.url("/plain")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case points the same /live route at its own location before a new proxy is started.
    secure.route("/live", Response::redirect(301, c.location).withHeader("X-Why", "moved"));
    const auto server = startProxy(secure.url("/live", "localhost"));
    ASSERT_TRUE(server);
    const HttpReply reply = fetchThroughProxy(*server, entryTarget(*server));
    // The proxy answers with its own 502, whose reason phrase is also the body. The 301 and its
    // X-Why header are not passed to the player.
    EXPECT_EQ(reply.statusLine(), "HTTP/1.1 502 Bad upstream URL");
    EXPECT_EQ(reply.body, "Bad upstream URL");
  }
  // The downgrade case never reaches the plain server, so the refusal happens before any
  // connection to it.
  EXPECT_TRUE(plain.requests().empty());

  // Up to https, or from http to http, is followed as before.
  secure.route("/secure", Response::fixed("secure audio", "audio/mpeg"));
  plain.route("/up", Response::redirect(302, secure.url("/secure", "localhost")));
  plain.route("/across", Response::redirect(302, "/plain"));
  // "/up" goes from http to https on another server. "/across" is a relative hop on the same http
  // server.
  for (const auto& [target, body] : {std::pair{"/up", "secure audio"}, std::pair{"/across", "plain audio"}}) {
    const auto server = startProxy(plain.url(target));
    ASSERT_TRUE(server);
    EXPECT_EQ(fetchThroughProxy(*server, entryTarget(*server)).body, body);
  }
}

// Both runs build a chain /hop0 → /hop1 → … ending in a fixed body. With 8 redirects the body
// arrives; with 9 the proxy gives up.
TEST(UpstreamFetch, FollowsEightRedirectsButNotNine) {
  for (const int redirects : {8, 9}) {
    LoopbackServer upstream;
    for (int i = 0; i < redirects; ++i) {
      upstream.route("/hop" + std::to_string(i), Response::redirect(302, "/hop" + std::to_string(i + 1)));
    }
    // The end page is /hop8 in the first run and /hop9 in the second.
    upstream.route("/hop" + std::to_string(redirects), Response::fixed("end"));
    const auto server = startProxy(upstream.url("/hop0"));
    ASSERT_TRUE(server);
    const HttpReply reply = fetchThroughProxy(*server, entryTarget(*server));
    if (redirects == 8) {
      EXPECT_EQ(reply.body, "end");
    } else {
      EXPECT_EQ(reply.statusLine(), "HTTP/1.1 502 Too many upstream redirects or playlists");
      EXPECT_EQ(reply.body, "Too many upstream redirects or playlists");
      // Nine requests means /hop0 through /hop8 were fetched and each answered with a redirect.
      // /hop9 was never requested.
      EXPECT_EQ(upstream.requestCount(), 9U);
    }
  }
}

TEST(UpstreamFetch, FollowsPlaylistsByTypeOrExtension) {
  LoopbackServer upstream;
  // This is a PLS playlist found by its content type. File1 has an ftp URL and is passed over.
  // File2's "../audio/a", resolved against /dir/list.pls, gives /audio/a.
  upstream.route("/dir/list.pls", Response::fixed("[playlist]\nFile1=ftp://x/y\nFile2=../audio/a\n", "audio/x-scpls"));
  upstream.route("/lists/station.m3u",
                 Response::fixed("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,Station\r\n/audio/b\r\n", "text/plain; charset=utf-8"));
  // This playlist arrives in 5-byte chunks and must be de-chunked before its absolute entry can be
  // read; its audio/mpegurl type marks it.
  upstream.route("/chunked-list", Response::chunked("#EXTM3U\n" + upstream.url("/audio/c") + "\n", {5}, "audio/mpegurl"));
  upstream.route("/audio/a", Response::fixed("A", "audio/mpeg"));
  upstream.route("/audio/b", Response::fixed("B", "audio/mpeg"));
  upstream.route("/audio/c", Response::fixed("C", "audio/mpeg"));
  for (const auto& [path, body] : std::vector<std::pair<std::string, std::string>>{
           {"/dir/list.pls", "A"}, {"/lists/station.m3u", "B"}, {"/chunked-list", "C"}}) {
    const auto server = startProxy(upstream.url(path));
    ASSERT_TRUE(server);
    EXPECT_EQ(fetchThroughProxy(*server, entryTarget(*server)).body, body) << path;
  }
}

// An empty File1 entry, resolved against the playlist URL, would name the playlist itself. Exactly
// two requests show it is skipped rather than fetched again.
TEST(UpstreamFetch, AnEmptyPlaylistEntryDoesNotLeadBackToThePlaylist) {
  LoopbackServer upstream;
  upstream.route("/dir/list.pls", Response::fixed("[playlist]\nFile1=\nFile2=../audio/a\n", "audio/x-scpls"));
  upstream.route("/audio/a", Response::fixed("A", "audio/mpeg"));
  const auto server = startProxy(upstream.url("/dir/list.pls"));
  ASSERT_TRUE(server);
  EXPECT_EQ(fetchThroughProxy(*server, entryTarget(*server)).body, "A");
  ASSERT_EQ(upstream.requests().size(), 2U);
  EXPECT_EQ(upstream.requests().back().target, "/audio/a");
}

TEST(UpstreamFetch, PlaylistsThatCannotBeFollowed) {
  LoopbackServer upstream;
  // The playlist has a header and a comment but no entry to follow.
  const std::string unusable = "#EXTM3U\n# nothing to play\n";
  upstream.route("/empty.m3u", Response::chunked(unusable, {7}, "audio/x-mpegurl"));
  // This body is 2,000,001 bytes, one byte past two million. The next route declares
  // Content-Length 100 but sends only 8 body bytes.
  upstream.route("/huge.m3u", Response::fixed(std::string(2'000'001, '#'), "audio/x-mpegurl"));
  upstream.route("/short.m3u", Response::raw("HTTP/1.1 200 OK\r\nContent-Type: audio/x-mpegurl\r\n"
                                             "Content-Length: 100\r\n\r\n#EXTM3U\n"));
  CallbackRecorder recorder;
  {
    const auto server = startProxy(upstream.url("/empty.m3u"), recorder.callbacks());
    ASSERT_TRUE(server);
    const HttpReply reply = fetchThroughProxy(*server, entryTarget(*server));
    EXPECT_TRUE(reply.hasHeader("Transfer-Encoding"));
    // With nothing to follow, the playlist goes to the player as a body, keeping the upstream's
    // framing. That framing is chunks of 7, 7, 7 and 5 bytes, adding up to the 26-byte text.
    EXPECT_EQ(reply.body, "7\r\n#EXTM3U\r\n7\r\n\n# noth\r\n7\r\ning to \r\n5\r\nplay\n\r\n0\r\n\r\n");
    // Only the content-type announcement is recorded; no audio or completion event follows.
    EXPECT_EQ(recorder.events(), Events{"contentType audio/x-mpegurl continuous 1"});
  }
  // An oversized playlist and a truncated playlist both end in the same 502.
  for (const std::string path : {"/huge.m3u", "/short.m3u"}) {
    const auto server = startProxy(upstream.url(path));
    ASSERT_TRUE(server);
    EXPECT_EQ(fetchThroughProxy(*server, entryTarget(*server)).statusLine(),
              "HTTP/1.1 502 Could not read upstream playlist")
        << path;
  }
}

TEST(UpstreamFetch, RangeRequestsAndHeadSkipThePlaylistTest) {
  LoopbackServer upstream;
  // The single entry points at port 1 on loopback; following it could not yield this body.
  upstream.route("/list.m3u", Response::fixed("http://127.0.0.1:1/never\n", "audio/x-mpegurl"));
  CallbackRecorder recorder;
  const auto server = startProxy(upstream.url("/list.m3u"), recorder.callbacks());
  ASSERT_TRUE(server);
  // With a Range header, the playlist text comes back unchanged, which shows the entry was not
  // followed.
  EXPECT_EQ(fetchThroughProxy(*server, entryTarget(*server), "Range: bytes=0-\r\n").body, "http://127.0.0.1:1/never\n");

  testing::PlayerClient client(*server->localURL().port());
  // The HEAD is sent over a raw client connection, because fetchThroughProxy only issues GETs
  // here.
  client.send(testing::requestText("HEAD", entryTarget(*server)));
  EXPECT_EQ(testing::splitReply(client.readToEnd()).statusLine(), "HTTP/1.1 200 OK");
  // The HEAD is forwarded as a HEAD and omits Icy-MetaData, since a HEAD has no body to interleave
  // metadata in.
  EXPECT_FALSE(upstream.requests().at(1).hasHeader("Icy-MetaData"));
  EXPECT_EQ(upstream.requests().at(1).method, "HEAD");
  // The Range GET is tapped (continuous); the HEAD is not.
  EXPECT_EQ(recorder.events(), (Events{"contentType audio/x-mpegurl continuous 1", "audio 1", "complete 1 true"}));
}

TEST(UpstreamFetch, IcyStreamReachesThePlayerWithoutMetadata) {
  const std::string audio = sampleAudio(50'000);
  LoopbackServer upstream;
  // The stream has a metadata interval of 1000 bytes and three title blocks, the first two
  // identical. With loop off, the stream ends after the audio.
  auto options = test::IcyStreamOptions::withTitles(audio, 1000, {"First - Song", "First - Song", "Second - Song"});
  options.loop = false;
  options.icyName = "Radio Caf\xC3\xA9";
  // The upstream also claims a Content-Length of 999999, which does not match its body.
  upstream.route("/icy", Response::icy(options).withHeader("Content-Length", "999999"));
  CallbackRecorder recorder;
  const auto server = startProxy(upstream.url("/icy"), recorder.callbacks());
  ASSERT_TRUE(server);

  const HttpReply reply = fetchThroughProxy(*server, entryTarget(*server));
  // The player's head keeps Content-Type and the multi-byte icy-name unchanged. It has no
  // Content-Length and no icy-metaint, and the body holds audio alone.
  EXPECT_EQ(reply.head, "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Radio Caf\xC3\xA9\r\n\r\n");
  EXPECT_EQ(reply.body, audio);
  ASSERT_TRUE(recorder.waitForEvent("complete 1 true"));
  EXPECT_EQ(recorder.audio(1), audio);
  // The repeated title is reported once, so only changes of title are reported.
  EXPECT_EQ(recorder.titles(), (std::vector<std::optional<std::string>>{"First - Song", "Second - Song"}));
  const Events events = recorder.events();
  // The size is checked first, so that indexing events[2] and events.back() cannot run past the
  // end.
  ASSERT_GE(events.size(), 4U);
  EXPECT_EQ(events[0], "contentType audio/mpeg continuous 1");
  EXPECT_EQ(events[1], "streamName Radio Caf\xC3\xA9");
  EXPECT_EQ(events[2], "audio 1");
  EXPECT_EQ(events.back(), "complete 1 true");
}

TEST(UpstreamFetch, ChunkedIcyStreamReachesThePlayerUnchanged) {
  const std::string audio = sampleAudio(30'000);
  LoopbackServer upstream;
  auto options = test::IcyStreamOptions::withTitles(audio, 777, {"Chunked - Title"});
  options.loop = false;
  // Chunk sizes of 1000 and 333 differ from the 777-byte metadata interval, so chunk and metadata
  // boundaries do not line up.
  upstream.route("/icy", Response::icy(options).withChunkedFraming({1000, 333}));
  CallbackRecorder recorder;
  const auto server = startProxy(upstream.url("/icy"), recorder.callbacks());
  ASSERT_TRUE(server);

  const HttpReply reply = fetchThroughProxy(*server, entryTarget(*server));
  // Unlike the fixed-length ICY case, the player sees icy-metaint and chunked framing. The
  // recorder still gets de-chunked audio with the metadata removed.
  EXPECT_TRUE(reply.hasHeader("icy-metaint"));
  EXPECT_TRUE(reply.hasHeader("Transfer-Encoding"));
  ASSERT_TRUE(recorder.waitForEvent("complete 1 true"));
  EXPECT_EQ(recorder.audio(1), audio);
  EXPECT_EQ(recorder.titles(), (std::vector<std::optional<std::string>>{"Chunked - Title"}));
  // The player gets the chunked ICY body as it came.
  EXPECT_GT(reply.body.size(), audio.size());
  EXPECT_TRUE(reply.body.ends_with("0\r\n\r\n"));
}

TEST(UpstreamFetch, ShortPartialContentIsNotTapped) {
  // Both runs answer 206 to a Range request. The 1000-byte body gets no callbacks at all, while
  // the 100,000-byte body is recorded in full.
  for (const std::size_t size : {1000U, 100'000U}) {
    LoopbackServer upstream;
    upstream.route("/file", Response::fixed(std::string(size, 'p'), "audio/mpeg").withStatus(206));
    CallbackRecorder recorder;
    const auto server = startProxy(upstream.url("/file"), recorder.callbacks());
    ASSERT_TRUE(server);
    EXPECT_EQ(fetchThroughProxy(*server, entryTarget(*server), "Range: bytes=0-\r\n").body.size(), size);
    // 65,536 lies between the two sizes; only these two sides of it are checked.
    if (size < 65'536) {
      EXPECT_TRUE(recorder.events().empty());
    } else {
      EXPECT_TRUE(recorder.waitForEvent("complete 1 true"));
      EXPECT_EQ(recorder.audio(1).size(), size);
    }
  }
}

TEST(UpstreamFetch, HlsThroughTheProxy) {
  LoopbackServer upstream;
  const std::string segment = "a&b=c+d%2Fe%20f.ts?x=1&y=a+b";
  upstream.route("/live/master.m3u8",
                 Response::fixed("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nmedia.m3u8\n", "application/vnd.apple.mpegurl"));
  // The media playlist arrives in 11-byte chunks and carries an EXT-X-MAP whose URI sits inside
  // quotes.
  upstream.route("/live/media.m3u8",
                 Response::chunked("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:2,\n" +
                                       segment + "\n",
                                   {11}, "application/vnd.apple.mpegurl"));
  upstream.route("/live/init.mp4", Response::fixed("INIT", "video/mp4"));
  upstream.route("/live/a&b=c+d%2Fe%20f.ts", Response::fixed("SEGMENT", "video/mp2t"));
  CallbackRecorder recorder;
  const auto server = startProxy(upstream.url("/live/master.m3u8"), recorder.callbacks());
  ASSERT_TRUE(server);
  // Keeps the local URL path up to its second slash; for example, "/abc/stream" gives "/abc".
  const std::string prefix = server->localURL().path().substr(0, server->localURL().path().find('/', 1));

  const HttpReply master = fetchThroughProxy(*server, entryTarget(*server));
  // The relative "media.m3u8" is resolved against the master URL. It is then percent-encoded as a
  // query value and wrapped as prefix + "/_upstream?url=…&capture=0".
  EXPECT_EQ(master.body, "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n" + prefix + "/_upstream?url=" +
                             net::percentEncode(upstream.url("/live/media.m3u8"), net::urlQueryValueAllowed) +
                             "&capture=0\n");
  EXPECT_TRUE(master.hasHeader("Content-Length"));
  // The rewritten variant target runs from the prefix to the last newline.
  const std::string mediaTarget = master.body.substr(master.body.find(prefix), master.body.rfind('\n') - master.body.find(prefix));

  const HttpReply media = fetchThroughProxy(*server, mediaTarget);
  // The media playlist came chunked from upstream. The proxy sends it unchunked and closes the
  // connection afterwards.
  EXPECT_FALSE(media.hasHeader("Transfer-Encoding"));
  EXPECT_NE(media.head.find("\r\nConnection: close\r\n"), std::string::npos);
  // The split is on '\n'; any text after the last newline would be dropped, and this body ends in
  // one.
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> split;
    std::size_t start = 0;
    for (std::size_t end; (end = media.body.find('\n', start)) != std::string::npos; start = end + 1) {
      split.push_back(media.body.substr(start, end - start));
    }
    return split;
  }();
  // The five lines are #EXTM3U, TARGETDURATION, MAP, EXTINF and the segment line.
  ASSERT_EQ(lines.size(), 5U);
  // Takes the text between the first and last quote of the MAP line, which shows the quoted URI
  // was rewritten in place.
  const std::string initTarget = lines[2].substr(lines[2].find('"') + 1, lines[2].rfind('"') - lines[2].find('"') - 1);

  EXPECT_EQ(fetchThroughProxy(*server, initTarget).body, "INIT");
  EXPECT_EQ(fetchThroughProxy(*server, lines[4]).body, "SEGMENT");
  EXPECT_EQ(upstream.requests().back().target, "/live/" + segment);
  ASSERT_TRUE(recorder.waitForEvent("complete 4 true"));
  // The two playlist fetches record nothing. The init section is announced as hlsInitialization
  // under id 3, and the segment as hlsMedia under id 4.
  EXPECT_EQ(recorder.events(), (Events{"contentType video/mp4 hlsInitialization 3", "audio 3", "complete 3 true",
                                       "contentType video/mp2t hlsMedia 4", "audio 4", "complete 4 true"}));
}

TEST(UpstreamFetch, UnrecordableHlsIsAnnouncedBeforeItsPlaylist) {
  LoopbackServer upstream;
  // The AES-128 EXT-X-KEY line marks the stream as encrypted.
  upstream.route("/enc.m3u8", Response::fixed("#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n#EXTINF:2,\ns.ts\n",
                                              "application/x-mpegURL"));
  CallbackRecorder recorder;
  const auto server = startProxy(upstream.url("/enc.m3u8"), recorder.callbacks());
  ASSERT_TRUE(server);
  // The rewritten playlist still reaches the player, and its proxied lines carry capture=0.
  EXPECT_NE(fetchThroughProxy(*server, entryTarget(*server)).body.find("capture=0"), std::string::npos);
  // The unrecordable announcement, carrying its reason, is the only event recorded.
  EXPECT_EQ(recorder.events(),
            Events{"contentType application/x-sorrelkin-unrecordable-hls; reason=encrypted hlsMedia 1"});
}

TEST(UpstreamFetch, HlsPlaylistThatWouldGrowPastTheLimitIsRefused) {
  LoopbackServer upstream;
  // Each rewritten entry embeds the percent-encoded absolute URL with this 4000-character path.
  // 5000 entries would then grow to over 20,000,000 bytes, from an original of roughly 10,000.
  const std::string path = "/" + std::string(4000, 'p') + "/live.m3u8";
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  for (int index = 0; index < 5000; ++index) playlist += "a\n";
  upstream.route(path, Response::fixed(playlist, "application/vnd.apple.mpegurl"));
  const auto server = startProxy(upstream.url(path));
  ASSERT_TRUE(server);
  EXPECT_EQ(fetchThroughProxy(*server, entryTarget(*server)).statusLine(),
            "HTTP/1.1 502 Could not read upstream playlist");
}

TEST(UpstreamFetch, ResponseHeadLimit) {
  // A head that has reached the limit may still complete with the next read; one byte
  // more is refused. The terminator is split across two reads.
  constexpr std::size_t limit = 131'071;
  for (const std::size_t firstPart : {limit, limit + 1}) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nX-Pad: ";
    // The padding is the target size minus the fixed prefix minus the 3 bytes of "\r\n\r", so the
    // head holds exactly firstPart bytes. The final "\n" arrives with the body.
    head += std::string(firstPart - head.size() - 3, 'p') + "\r\n\r";
    ASSERT_EQ(head.size(), firstPart);
    Response response = Response::raw(head + "\nbody");
    // Sending firstPart bytes, then pausing 300ms, keeps the terminator's last byte out of the
    // first read.
    response.withPacing(firstPart, 300ms);
    LoopbackServer upstream;
    upstream.route("/big", response);
    const auto server = startProxy(upstream.url("/big"));
    ASSERT_TRUE(server);
    const HttpReply reply = fetchThroughProxy(*server, entryTarget(*server));
    if (firstPart == limit) {
      EXPECT_EQ(reply.body, "body");
    } else {
      // Past the limit, the player gets no response head at all.
      EXPECT_EQ(reply.head, "");
    }
  }
}

// A station that stops sending mid-body holds the proxy no longer than the player stays.
TEST(UpstreamFetch, APlayerThatLeavesEndsAStalledBody) {
  LoopbackServer upstream;
  // The upstream answers and then sends no more body.
  upstream.route("/live", Response::stall());
  CallbackRecorder recorder;
  const auto server = startProxy(upstream.url("/live"), recorder.callbacks());
  ASSERT_TRUE(server);
  auto player = std::make_unique<testing::PlayerClient>(*server->localURL().port());
  ASSERT_TRUE(player->send(testing::requestText("GET", entryTarget(*server))));
  // The content-type event means the upstream head has been read and the proxy is waiting on the
  // body.
  ASSERT_TRUE(recorder.waitForEvent("contentType audio/mpeg continuous 1"));

  // Destroying the client closes the player's connection, the only thing that can end this fetch.
  player.reset();
  // The fetch completes with false, and the proxy drops its upstream connection too.
  EXPECT_TRUE(recorder.waitForEvent("complete 1 false"));
  EXPECT_TRUE(upstream.waitForOpenConnections(0));
}

// The deadline is for the head alone: a stream whose body pauses for longer goes on.
TEST(UpstreamFetch, TheHeadDeadlineDoesNotLimitTheBody) {
  LoopbackServer upstream;
  // The flag is shared between the test thread and the loopback server's writer thread, hence
  // atomic.
  std::atomic<bool> bodyReleased{false};
  // The writer sends "first", then checks the flag every millisecond. It returns false if a write
  // or sleep fails, so it stops when its connection goes away.
  upstream.route("/live", Response::stream([&bodyReleased](test::Writer& writer) {
    if (!writer.write("first")) return false;
    while (!bodyReleased) {
      if (!writer.sleepFor(1ms)) return false;
    }
    return writer.write("rest");
  }));
  upstream.route("/silent", Response::noResponse());
  CallbackRecorder recorder;
  const auto server =
      startProxy(upstream.url("/live"), recorder.callbacks(), StreamProxyLimits{.upstreamResponseHead = testing::kHeadDeadline});
  ASSERT_TRUE(server);
  testing::PlayerClient player(*server->localURL().port());
  ASSERT_TRUE(player.send(testing::requestText("GET", entryTarget(*server))));
  ASSERT_TRUE(recorder.waitForAudio(1, 5));  // the proxy now waits for more of the body

  // A fetch started later runs past its own deadline, and so past the body's.
  const std::string entry = entryTarget(*server);
  // This fetch blocks until it fails. By the time the flag is set, the live body has been paused
  // at least as long as this fetch took.
  EXPECT_EQ(fetchThroughProxy(*server, entry.substr(0, entry.rfind('/')) + "/silent").statusLine(),
            "HTTP/1.1 502 Bad upstream URL");

  // Releasing the flag lets "rest" through; "firstrest" and a true completion show the paused body
  // was not cut.
  bodyReleased = true;
  EXPECT_EQ(testing::splitReply(player.readToEnd()).body, "firstrest");
  EXPECT_TRUE(recorder.waitForEvent("complete 1 true"));
}

TEST(UpstreamFetch, UpstreamFailuresBecomeBadGateway) {
  LoopbackServer upstream;
  // The port belongs to a server destroyed as the lambda returns, so nothing is expected to listen
  // on it.
  const int closedPort = [] {
    LoopbackServer gone;
    return gone.port();
  }();
  struct Case {
    std::string url;
    std::string statusLine;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", "HTTP/1.1 502 Could not connect upstream"},
      {"http://name.invalid/x", "HTTP/1.1 502 Could not connect upstream"},
      {"http:/no-host/stream", "HTTP/1.1 502 Bad upstream URL"},
  };
  for (const Case& c : cases) {
    const auto server = startProxy(c.url);
    ASSERT_TRUE(server);
    EXPECT_EQ(fetchThroughProxy(*server, entryTarget(*server)).statusLine(), c.statusLine) << c.url;
  }
}

TEST(UpstreamFetch, TlsChecksChainAndName) {
  struct Case {
    test::TlsIdentity identity;
    std::string host;
    bool works;
  };
  // The cases cover the right certificate by DNS name and by IP, a certificate for another host,
  // an untrusted CA, and an expired certificate.
  const std::vector<Case> cases = {
      {pki().server, "localhost", true},
      {pki().server, "127.0.0.1", true},
      {pki().serverForOtherHost, "localhost", false},
      {pki().serverForOtherHost, "127.0.0.1", false},
      {pki().serverFromUntrustedCa, "localhost", false},
      {pki().expiredServer, "localhost", false},
  };
  for (const Case& c : cases) {
    LoopbackServer upstream(test::LoopbackServerOptions{.tls = c.identity});
    upstream.route("/secure", Response::fixed("secret audio", "audio/mpeg"));
    const auto server = startProxy(upstream.url("/secure", c.host));
    ASSERT_TRUE(server);
    const HttpReply reply = fetchThroughProxy(*server, entryTarget(*server));
    if (c.works) {
      EXPECT_EQ(reply.body, "secret audio") << c.identity.certificate << " " << c.host;
    } else {
      EXPECT_EQ(reply.statusLine(), "HTTP/1.1 502 Could not open upstream stream") << c.identity.certificate;
      // No request reaches the server, so each rejection happens during the TLS handshake.
      EXPECT_EQ(upstream.requestCount(), 0U);
    }
  }
}

TEST(UpstreamFetch, LogsTheExchangeWithoutUserInfo) {
  ManualMainThread mainThread;
  // The in-memory defaults at debug level make the proxy's debug lines reach the sink.
  const auto defaults = platform::UserDefaults::inMemory(mainThread);
  defaults->set(AppLog::kLogLevelKey, std::string("debug"));
  const auto sink = std::make_shared<platform::MemoryLogSink>();
  AppLog::configure(defaults, sink);

  LoopbackServer upstream;
  const std::string origin = "127.0.0.1:" + std::to_string(upstream.port());
  // The redirect target carries its own user info, and the start URL carries a different one;
  // neither may show up in the log.
  upstream.route("/start", Response::redirect(302, "http://other:hidden2@" + origin + "/live"));
  upstream.route("/live", Response::fixed("x", "audio/mpeg"));
  const auto server = startProxy("http://user:hidden1@" + origin + "/start");
  ASSERT_TRUE(server);
  EXPECT_EQ(fetchThroughProxy(*server, entryTarget(*server), "Range: bytes=0-\r\n").body, "x");
  // The sink is detached before its messages are read, so no later output lands in this one.
  AppLog::configure(nullptr, nullptr);

  const auto messages = sink->messages();
  // Each hop logs a client line and an upstream line, with a redirect line between them. Every URL
  // shows only host and port, never "user:" or "other:".
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "client GET /start range=bytes=0- upstream=http://" + origin + "/start",
                          "upstream HTTP/1.1 302 Found contentType=- icyMetaInt=- contentLength=0 contentRange=- "
                          "transferEncoding=- parseICY=false",
                          "following redirect to http://" + origin + "/live",
                          "client GET /live range=bytes=0- upstream=http://" + origin + "/live",
                          "upstream HTTP/1.1 200 OK contentType=audio/mpeg icyMetaInt=- contentLength=1 contentRange=- "
                          "transferEncoding=- parseICY=false",
                      }));
  // The user info is also not turned into an Authorization header on any hop.
  for (const auto& request : upstream.requests()) EXPECT_FALSE(request.hasHeader("Authorization"));
}

}  // namespace
}  // namespace tovalune::stream
