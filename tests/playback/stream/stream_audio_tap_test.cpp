/*
 * Tests StreamAudioTap, which takes a response body in reads of any size, undoes HTTP chunked
 * framing when told to, can pass the bytes through an ICY metadata parser, and hands the audio to
 * a callback along with its connection number. The tests split the input at chosen points and
 * check the audio and titles that come out, and whether the tap has finished.
 */
#include "playback/stream/stream_audio_tap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/icy_stream.h"

namespace tovalune::stream {
namespace {

// calls lets tests prove that nothing was delivered, not merely that the delivered text was empty.
struct Collected {
  std::string audio;
  std::size_t calls = 0;
  std::vector<std::int64_t> connectionIDs;
};

// Captures by reference, so `collected` must outlive the tap.
StreamAudioTap::AudioCallback collectInto(Collected& collected) {
  return [&collected](ByteView audio, std::int64_t connectionID) {
    collected.audio += asText(audio);
    ++collected.calls;
    collected.connectionIDs.push_back(connectionID);
  };
}

// The body framed as chunks of the given sizes (the last one repeats), then the last chunk.
std::string chunkFramed(std::string_view body, std::size_t chunkSize) {
  std::string framed;
  constexpr char digits[] = "0123456789abcdef";
  while (!body.empty()) {
    const std::string_view chunk = body.substr(0, chunkSize);
    std::string size;
    // Hex digits are built least significant first by inserting at the front; 37 gives "25". The
    // chunk is never empty here, so the loop always writes at least one digit.
    for (std::size_t n = chunk.size(); n > 0; n /= 16) size.insert(size.begin(), digits[n % 16]);
    framed += size + "\r\n" + std::string(chunk) + "\r\n";
    body.remove_prefix(chunk.size());
  }
  return framed + "0\r\n\r\n";
}

TEST(StreamAudioTap, ChunkSizeLines) {
  // 26 bytes is 0x1a, the size that every accepted line gives.
  const std::string data(26, 'x');
  struct Case {
    std::string sizeLine;
    std::size_t audioBytes;
  };
  // An accepted line delivers both chunks (52 bytes) and leaves the tap open. A zero size or an
  // unreadable line finishes the tap before any audio, including the well-formed second chunk.
  const std::vector<Case> cases = {
      {"1a;name=value", 26}, {"1A", 26}, {" 1a\t", 26}, {"+1a", 26}, {"1a;", 26},
      {";1a", 26}, {"0", 0}, {"zz", 0}, {"-1a", 0}, {"", 0}, {";", 0},
  };
  for (const Case& c : cases) {
    Collected collected;
    StreamAudioTap tap(true, 7, collectInto(collected));
    tap.feed(asBytes(c.sizeLine + "\r\n" + data + "\r\n" + "1a\r\n" + data + "\r\n"));
    // audioBytes is used only as zero or nonzero.
    EXPECT_EQ(collected.audio.size(), c.audioBytes == 0 ? 0 : 52) << c.sizeLine;
    EXPECT_EQ(tap.isFinished(), c.audioBytes == 0) << c.sizeLine;
  }
}

TEST(StreamAudioTap, WaitsForASizeLineSplitAcrossReads) {
  Collected collected;
  StreamAudioTap tap(true, 1, collectInto(collected));
  // The "1a\r\n" line comes in three reads; nothing is delivered until its LF arrives.
  tap.feed(asBytes("1"));
  tap.feed(asBytes("a\r"));
  EXPECT_EQ(collected.calls, 0U);
  tap.feed(asBytes("\n" + std::string(26, 'y') + "\r\n"));
  EXPECT_EQ(collected.audio, std::string(26, 'y'));
  EXPECT_FALSE(tap.isFinished());
}

TEST(StreamAudioTap, DropsTheTwoBytesAfterChunkDataUnchecked) {
  Collected collected;
  StreamAudioTap tap(true, 1, collectInto(collected));
  // "XY" stands where CRLF belongs after "abc"; it is skipped without a check, so "4" is read as
  // the next size line.
  tap.feed(asBytes("3\r\nabcXY4\r\ndefg\r\n"));
  EXPECT_EQ(collected.audio, "abcdefg");
}

TEST(StreamAudioTap, AnOverlongSizeLineEndsTheTap) {
  Collected collected;
  StreamAudioTap tap(true, 1, collectInto(collected));
  // Exactly the limit, with no line end yet: the tap still waits. One more byte exceeds the limit
  // and finishes it, and the later valid chunk is ignored.
  tap.feed(asBytes(std::string(StreamAudioTap::maxChunkSizeLineBytes, '0')));
  EXPECT_FALSE(tap.isFinished());
  tap.feed(asBytes("0"));
  EXPECT_TRUE(tap.isFinished());
  tap.feed(asBytes("\r\n3\r\nabc\r\n"));
  EXPECT_EQ(collected.calls, 0U);

  // The longest line is accepted wherever the reads cut it, also between its CR and LF.
  const std::string longestLine = std::string(StreamAudioTap::maxChunkSizeLineBytes - 1, '0') + "3\r\nabc\r\n";
  // Cuts: all in the first read, right after the "3" (before CR), and between CR and LF. The limit
  // counts the size digits only, not the CRLF.
  for (const std::size_t cut : {longestLine.size(), StreamAudioTap::maxChunkSizeLineBytes,
                                StreamAudioTap::maxChunkSizeLineBytes + 1}) {
    Collected longest;
    StreamAudioTap accepted(true, 1, collectInto(longest));
    accepted.feed(asBytes(std::string_view(longestLine).substr(0, cut)));
    accepted.feed(asBytes(std::string_view(longestLine).substr(cut)));
    EXPECT_EQ(longest.audio, "abc") << "cut " << cut;
  }
}

TEST(StreamAudioTap, DecodesChunkedIcyAtEveryCut) {
  std::string audio;
  // Byte values 0 to 250 include CR, LF and NUL, so audio bytes can look like framing.
  for (int i = 0; i < 700; ++i) audio += static_cast<char>(i % 251);
  const std::string wire =
      chunkFramed(test::interleaveIcy(audio, 100, {test::icyTitleText("One"), test::icyTitleText("Two")}), 37);
  // Every split point from 0 to the full length, so chunk lines, ICY lengths and titles are each
  // cut in every place.
  for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
    Collected collected;
    std::vector<std::optional<std::string>> titles;
    // The parser's interval of 100 matches the interleaving above.
    StreamAudioTap tap(true, 3, collectInto(collected),
                       IcyMetadataParser(100, [&](const std::optional<std::string>& title) { titles.push_back(title); }));
    tap.feed(asBytes(std::string_view(wire).substr(0, cut)));
    tap.feed(asBytes(std::string_view(wire).substr(cut)));
    ASSERT_EQ(collected.audio, audio) << "cut " << cut;
    ASSERT_EQ(titles, (std::vector<std::optional<std::string>>{"One", "Two"})) << "cut " << cut;
    ASSERT_TRUE(tap.isFinished());
  }
}

TEST(StreamAudioTap, PlainBodyPassesThroughWithItsConnectionNumber) {
  Collected collected;
  StreamAudioTap tap(false, 42, collectInto(collected));
  // An empty read produces no callback.
  tap.feed({});
  EXPECT_EQ(collected.calls, 0U);
  tap.feed(asBytes("abc"));
  EXPECT_EQ(collected.audio, "abc");
  EXPECT_EQ(collected.connectionIDs, std::vector<std::int64_t>{42});
}

}  // namespace
}  // namespace tovalune::stream
