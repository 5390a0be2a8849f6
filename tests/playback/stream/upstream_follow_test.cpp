/*
 * Tests how the stream proxy decides what to fetch next: whether a response is a playlist, which
 * PLS or M3U entry to follow, and where an HTTP redirect points. Playlist bodies go through the
 * local helper next, which passes the body and a playlist URL to nextPlaylistURL and turns the
 * result into text so that expectations compare strings. Redirects are checked by parsing a bare
 * response head with UpstreamResponse::parse and resolving its Location against the fetched URL.
 */
#include "playback/stream/upstream_follow.h"
#include "support/parsed_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tovalune::stream {
namespace {

using test::url;

// The default playlist lives under /dir/ so that resolved relative entries show it; nullopt means
// nextPlaylistURL found nothing to follow.
std::optional<std::string> next(const std::string& body, const std::string& playlist = "http://h.example/dir/list.pls") {
  const auto found = nextPlaylistURL(asBytes(body), url(playlist));
  return found ? std::optional<std::string>(found->toString()) : std::nullopt;
}

TEST(UpstreamFollow, PlaylistByContentTypeOrExtension) {
  struct Case {
    std::optional<std::string> contentType;
    std::string url;
    bool isPlaylist;
  };
  // A specific content type wins over the extension (audio/mpeg with .m3u is false), and it
  // matches ignoring case, spaces and parameters; text/plain counts only for a .pls path. An
  // empty, generic or missing type falls back to the path's extension, case-insensitively and
  // ignoring the query.
  const std::vector<Case> cases = {
      {"audio/mpegurl", "http://h/stream", true},
      {" Audio/X-MPEGURL ; charset=utf-8", "http://h/stream", true},
      {"application/vnd.apple.mpegurl", "http://h/x", true},
      {"audio/mpeg", "http://h/list.m3u", false},
      {"audio/aacp", "http://h/list.pls", false},
      {"text/plain; charset=utf-8", "http://h/list.pls", true},
      {"text/plain", "http://h/stream", false},
      {std::nullopt, "http://h/live.M3U8", true},
      {std::nullopt, "http://h/live.mp3", false},
      {";", "http://h/list.m3u", true},
      {"application/octet-stream", "http://h/list.pls?x=1", true},
  };
  for (const Case& c : cases) {
    // A missing content type is passed as a null pointer, not as an empty string.
    EXPECT_EQ(isPlaylistResponse(c.contentType ? &*c.contentType : nullptr, url(c.url)), c.isPlaylist)
        << c.contentType.value_or("-") << " " << c.url;
  }
}

TEST(UpstreamFollow, PlsEntriesComeFirst) {
  // File entries beat a later bare URL line; the ftp entry is passed over, and File2's value is
  // trimmed and resolved against /dir/list.pls.
  EXPECT_EQ(next("[playlist]\nNumberOfEntries=2\nFile1=ftp://h/a\nFile2= stream.mp3 \nhttp://m3u.example/x\n"),
            "http://h.example/dir/stream.mp3");
  // Keys match without regard to case, CRLF endings work, and the first usable entry wins.
  EXPECT_EQ(next("[playlist]\r\nfile1=https://a.example/1\r\nFile2=https://a.example/2\r\n"), "https://a.example/1");
  // FileX and File are not entries, so the bare URL line is taken.
  EXPECT_EQ(next("FileX=http://a/1\nFile=http://a/2\nhttp://m3u.example/x\n"), "http://m3u.example/x");
}

TEST(UpstreamFollow, M3uLinesSkipCommentsAndResolveRelativeLines) {
  // Blank, comment and #EXTINF lines are skipped; ../live/high.mp3 resolves against /lists/a.m3u
  // to /live/high.mp3.
  EXPECT_EQ(next("#EXTM3U\n\n# comment\n#EXTINF:-1,Radio\n../live/high.mp3\n", "http://h.example/lists/a.m3u"),
            "http://h.example/live/high.mp3");
  // Only the first URL line is followed, even with bytes in front of it.
  EXPECT_EQ(next("\xEF\xBB\xBFhttp://h.example/first\nhttp://h.example/second\n"), "http://h.example/first");
  EXPECT_EQ(next("#EXTM3U\nmailto:x@y\nnot a url\n"), std::nullopt);
  // With #EXT-X-VERSION present, even a valid URL line is not followed.
  EXPECT_EQ(next("#EXTM3U\n#EXT-X-VERSION:3\nhttp://h.example/seg.ts\n"), std::nullopt);
}

TEST(UpstreamFollow, EntriesThatNameNoOtherStreamAreSkipped) {
  // An empty or blank entry resolves to the playlist itself; following it would fetch the
  // playlist again and again instead of the working entry after it.
  EXPECT_EQ(next("[playlist]\nFile1=\nFile2=http://h.example/b\n"), "http://h.example/b");
  // Entries made only of spaces or a tab count as blank too.
  EXPECT_EQ(next("[playlist]\r\nFile1=   \r\nFile2=\t\r\nFile3=b.mp3\r\n"), "http://h.example/dir/b.mp3");
  // When every entry is blank the result is nullopt; Title and NumberOfEntries lines are never
  // followed.
  EXPECT_EQ(next("[playlist]\nFile1=\nTitle1=x\nNumberOfEntries=1\n"), std::nullopt);
  // Entries that spell out the playlist's own address, with or without a fragment.
  EXPECT_EQ(next("[playlist]\nFile1=list.pls\nFile2=#top\nFile3=http://h.example/dir/list.pls\n"
                 "File4=http://h.example/c\n"),
            "http://h.example/c");
  // Self-matching ignores the fragment, letter case in the scheme and host, and an explicit
  // default port 80.
  EXPECT_EQ(next("#EXTM3U\n   \nlist.m3u?x=1\n?x=1#f\nHTTP://H.EXAMPLE:80/dir/list.m3u?x=1\nhttp://h.example/d\n",
                 "http://h.example/dir/list.m3u?x=1"),
            "http://h.example/d");
  EXPECT_EQ(next("#EXTM3U\n./a.m3u\n", "http://h.example/a.m3u"), std::nullopt);
}

TEST(UpstreamFollow, RedirectLocation) {
  const net::Url fetched = url("http://h.example/a/b?q=1");
  const auto location = [&](const std::string& head) {
    // The head gets its closing blank line and an empty body; parse must succeed because the
    // result is dereferenced.
    const auto response = UpstreamResponse::parse(asBytes(head + "\r\n\r\n"), {});
    const auto found = redirectLocation(*response, fetched);
    return found ? std::optional<std::string>(found->toString()) : std::nullopt;
  };
  // From /a/b?q=1, ../c goes up to the root, giving /c, and the query is replaced by d=1.
  EXPECT_EQ(location("HTTP/1.1 302 Found\r\nLocation: ../c?d=1"), "http://h.example/c?d=1");
  EXPECT_EQ(location("HTTP/1.1 301 Moved\r\nlocation: https://x.example/"), "https://x.example/");
  // A scheme-relative target takes http from the fetched URL.
  EXPECT_EQ(location("HTTP/1.1 308 P\r\nLocation: //cdn.example/s"), "http://cdn.example/s");
  // An ftp target, a 300 status, a missing Location and a target with a space all give nullopt.
  EXPECT_EQ(location("HTTP/1.1 301 Moved\r\nLocation: ftp://x.example/"), std::nullopt);
  EXPECT_EQ(location("HTTP/1.1 300 Choices\r\nLocation: /x"), std::nullopt);
  EXPECT_EQ(location("HTTP/1.1 307 T"), std::nullopt);
  EXPECT_EQ(location("HTTP/1.1 302 Found\r\nLocation: /a b"), std::nullopt);

  const net::Url secure = url("https://h.example/a");
  const auto fromSecure = [&](const std::string& target) {
    const auto response = UpstreamResponse::parse(asBytes("HTTP/1.1 302 Found\r\nLocation: " + target + "\r\n\r\n"), {});
    const auto found = redirectLocation(*response, secure);
    return found ? std::optional<std::string>(found->toString()) : std::nullopt;
  };
  // From https, a move to http is refused, an https target keeps its spelling including scheme
  // case, and a scheme-relative target stays on https.
  EXPECT_EQ(fromSecure("http://h.example/b"), std::nullopt);
  EXPECT_EQ(fromSecure("HTTPS://cdn.example/b"), "HTTPS://cdn.example/b");
  EXPECT_EQ(fromSecure("//cdn.example/b"), "https://cdn.example/b");
}

}  // namespace
}  // namespace tovalune::stream
