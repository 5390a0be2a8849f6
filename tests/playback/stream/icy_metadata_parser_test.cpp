/*
 * Tests for IcyMetadataParser, which splits an ICY stream into audio and metadata. In the stream,
 * each fixed interval of audio is followed by a length byte and a metadata block. The parser
 * passes audio runs to a receiver and title changes to a callback. process may be fed the stream
 * in any pieces and keeps its position between calls, and a receiver that returns false stops it.
 * icyMetadataValue reads one quoted field from a block.
 */
#include "playback/stream/icy_metadata_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/icy_stream.h"

namespace tovalune::stream {
namespace {

using Titles = std::vector<std::optional<std::string>>;

struct Parsed {
  std::string audio;
  Titles titles;
};

// Runs the wire bytes through one parser, cut at the given offsets.
Parsed parseInPieces(const std::string& wire, std::int64_t interval, const std::vector<std::size_t>& cuts) {
  Parsed parsed;
  IcyMetadataParser parser(interval, [&](const std::optional<std::string>& title) { parsed.titles.push_back(title); });
  std::size_t start = 0;
  auto feed = [&](std::size_t end) {
    const ByteView piece = asBytes(std::string_view(wire).substr(start, end - start));
    EXPECT_TRUE(parser.process(piece, [&](ByteView run) {
      parsed.audio += asText(run);
      return true;
    }));
    start = end;
  };
  for (const std::size_t cut : cuts) feed(cut);
  feed(wire.size());
  return parsed;
}

std::string sampleAudio(std::size_t size) {
  std::string audio;
  for (std::size_t i = 0; i < size; ++i) audio += static_cast<char>('a' + i % 26);
  return audio;
}

// 160 bytes at interval 32 make five blocks. The repeated title is reported once, the empty block
// changes nothing, and StreamUrl without StreamTitle clears the title, which gives the three
// reports expected. The loops try every first cut, paired with every seventh second cut.
TEST(IcyMetadataParser, AnyCutGivesTheSameAudioAndTitles) {
  const std::string audio = sampleAudio(160);
  const std::string wire = test::interleaveIcy(
      audio, 32,
      {test::icyTitleText("A - B"), test::icyTitleText("A - B"), "", test::icyTitleText("C"), "StreamUrl='x';"});
  const Titles expected = {"A - B", "C", std::nullopt};

  const Parsed whole = parseInPieces(wire, 32, {});
  EXPECT_EQ(whole.audio, audio);
  EXPECT_EQ(whole.titles, expected);

  for (std::size_t first = 1; first < wire.size(); ++first) {
    for (std::size_t second = first; second < wire.size(); second += 7) {
      const Parsed pieces = parseInPieces(wire, 32, {first, second});
      ASSERT_EQ(pieces.audio, audio) << "cuts " << first << ", " << second;
      ASSERT_EQ(pieces.titles, expected) << "cuts " << first << ", " << second;
    }
  }
}

// A zero length byte means there is no block, so the next four bytes are audio again. The final
// two bytes come out as a short run without waiting for a full interval.
TEST(IcyMetadataParser, ZeroLengthByteMeansAFullIntervalOfAudioFollows) {
  std::vector<std::size_t> runs;
  IcyMetadataParser parser(4, [](const std::optional<std::string>&) { FAIL() << "no metadata expected"; });
  const std::string wire = std::string("abcd") + '\0' + "efgh" + '\0' + "ij";
  parser.process(asBytes(wire), [&](ByteView run) {
    runs.push_back(run.size());
    return true;
  });
  EXPECT_EQ(runs, (std::vector<std::size_t>{4, 4, 2}));
}

// The repeated block is not reported, an empty title clears the title to nullopt, and a blank
// title after that adds nothing because the value is still nullopt.
TEST(IcyMetadataParser, ReportsChangesOnlyAndClearsWithAnEmptyTitle) {
  Titles titles;
  IcyMetadataParser parser(2, [&](const std::optional<std::string>& title) { titles.push_back(title); });
  const std::string wire = test::interleaveIcy(
      "aabbccddee", 2,
      {"StreamTitle='A - B';StreamUrl='';", "StreamTitle='A - B';StreamUrl='';", "StreamTitle='';",
       "StreamTitle='  ';", "StreamTitle='Caf\xE9 \xC3\xA9';"});
  parser.process(asBytes(wire), [](ByteView) { return true; });
  // The last block is not valid UTF-8, so it is read as ISO Latin-1.
  EXPECT_EQ(titles, (Titles{"A - B", std::nullopt, "Caf\xC3\xA9 \xC3\x83\xC2\xA9"}));
}

// The first false from the receiver ends processing and makes process return false, so the second
// run is never delivered. A null title callback is accepted here.
TEST(IcyMetadataParser, StopsWhenTheReceiverFails) {
  IcyMetadataParser parser(4, nullptr);
  int calls = 0;
  EXPECT_FALSE(parser.process(asBytes(std::string("abcd") + '\0' + "efgh"), [&](ByteView) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
}

// The value ends at the next quote, so an apostrophe in a title cuts it to "Don". A missing
// closing quote takes the rest. A quote with nothing after it gives no value, while '' gives an
// empty string. The field is found anywhere in the block, in any case.
TEST(IcyMetadataValue, ReadsOneQuotedField) {
  struct Case {
    std::string text;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {
      {"StreamTitle='A - B';StreamUrl='';", "A - B"},
      {"streamtitle='lower';", "lower"},
      {"StreamUrl='u';StreamTitle='second';", "second"},
      {"StreamTitle='Don't Stop';", "Don"},
      {"StreamTitle='';", ""},
      {"StreamTitle='no end", "no end"},
      {"StreamTitle='", std::nullopt},
      {"StreamTitle=plain;", std::nullopt},
      {"StreamUrl='x';", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(icyMetadataValue("StreamTitle", c.text), c.value) << c.text;
}

}  // namespace
}  // namespace tovalune::stream
