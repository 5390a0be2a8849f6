/*
 * Tests that OggPageParser cuts Ogg bytes, fed in pieces of any size, into whole pages. Each page
 * must come back exactly once, from the append call that completes it. Damaged or foreign bytes
 * are dropped, with discardedDamagedBytes set, and the parser resumes at the next page. Most tests
 * build small synthetic pages whose sequence numbers are compared after parsing; one test uses a
 * real encoded Opus stream. The amount the parser buffers is checked as well: it stays below one
 * maximal page, and a stream with no pages leaves just three bytes.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "support/gst_ogg_media.h"
#include "support/ogg_test_streams.h"
#include "playback/ogg/ogg_page_parser.h"

namespace tovalune {
namespace {

using test::concat;
using test::oggPageWithPackets;

// Views the characters as bytes without copying, so the result is only valid while the text's
// storage lives.
std::span<const std::uint8_t> byteViewOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// One page holding a single packet of packetLength bytes of 0x5A, tagged with the given sequence.
// The default of 30 bytes fits one lacing value, so the page is 27 + 1 + 30 = 58 bytes; 600 needs
// three lacing values (255, 255, 90).
OggBytes smallPage(std::uint32_t sequence, std::size_t packetLength = 30) {
    return oggPageWithPackets(0, 100 + sequence, 77, sequence, {OggBytes(packetLength, 0x5A)});
}

// Reduces pages to their sequence numbers so that a whole result can be compared with a plain
// vector.
std::vector<std::uint32_t> sequencesOf(const std::vector<OggPage>& pages) {
    std::vector<std::uint32_t> sequences;
    for (const OggPage& page : pages) {
        sequences.push_back(page.sequence());
    }
    return sequences;
}

TEST(OggPageParser, ReturnsAPageOnceFromTheAppendThatCompletesIt) {
    const OggBytes stream = concat({smallPage(0), smallPage(1, 600), smallPage(2)});
    // Every split point of the input, including splits inside the capture pattern, the
    // header, the segment table and the body.
    for (std::size_t split = 0; split <= stream.size(); ++split) {
        SCOPED_TRACE(split);
        OggPageParser parser;
        const std::span<const std::uint8_t> all(stream);
        // At split 0 the first append gets nothing; at split == stream.size() the second append is
        // empty. Both ends must still yield all three pages.
        OggParseResult first = parser.append(all.first(split));
        OggParseResult second = parser.append(all.subspan(split));
        EXPECT_FALSE(first.discardedDamagedBytes);
        EXPECT_FALSE(second.discardedDamagedBytes);
        // Joining both results and expecting exactly 0, 1, 2 shows that no page is lost or
        // returned twice, whichever append completed it.
        first.pages.insert(first.pages.end(), second.pages.begin(), second.pages.end());
        EXPECT_EQ(sequencesOf(first.pages), (std::vector<std::uint32_t>{0, 1, 2}));
        EXPECT_TRUE(parser.bufferedBytes().empty());
    }
}

TEST(OggPageParser, CutsARealStreamFedInPiecesOfEverySize) {
    const OggBytes stream = test::encodeOggTone(OggStreamCodec::opus, 100);
    ASSERT_FALSE(stream.empty());
    const std::size_t expectedPages = test::parsePages(stream).size();
    ASSERT_GT(expectedPages, 3u);
    // Pieces of 1 to 3 bytes split every field. 27 and 28 end at or just past the fixed header.
    // 65'307 equals maxPageSize, as the largest page below measures 65'306 bytes.
    for (std::size_t pieceSize : {1u, 2u, 3u, 27u, 28u, 1000u, 4096u, 65'307u}) {
        SCOPED_TRACE(pieceSize);
        OggPageParser parser;
        std::vector<OggPage> pages;
        const std::span<const std::uint8_t> all(stream);
        for (std::size_t offset = 0; offset < all.size(); offset += pieceSize) {
            OggParseResult result = parser.append(all.subspan(offset, std::min(pieceSize, all.size() - offset)));
            EXPECT_FALSE(result.discardedDamagedBytes);
            pages.insert(pages.end(), result.pages.begin(), result.pages.end());
            // After every append, less than one maximal page is left buffered, so a page that is
            // already complete is never held back.
            EXPECT_LT(parser.bufferedBytes().size(), ogg_layout::maxPageSize);
        }
        ASSERT_EQ(pages.size(), expectedPages);
        for (std::size_t index = 0; index < pages.size(); ++index) {
            EXPECT_EQ(pages[index].sequence(), index);
        }
    }
}

TEST(OggPageParser, DropsADamagedPageAndGoesOnWithTheNext) {
    OggBytes damaged = smallPage(1);
    // Flipping the last body byte breaks only the checksum; the header and its claimed length stay
    // intact.
    damaged.back() ^= 0xFF;
    OggBytes versionOne = smallPage(2);
    versionOne[4] = 1;
    // The checksum is stored again after the version byte is changed, so the unsupported version
    // alone is what gets the page dropped.
    storeOggPageCRC(versionOne);

    OggPageParser parser;
    const OggParseResult result = parser.append(concat({smallPage(0), damaged, versionOne, smallPage(3)}));
    EXPECT_TRUE(result.discardedDamagedBytes);
    EXPECT_EQ(sequencesOf(result.pages), (std::vector<std::uint32_t>{0, 3}));
}

TEST(OggPageParser, ResynchronisesOnTheNextCapturePattern) {
    OggPageParser parser;
    // The leading text contains letters resembling the start of a page and ends with two of them.
    // The scan must pass over these and still find the real page.
    const OggParseResult result = parser.append(concat({byteViewOf("garbage OggTalk Og"), smallPage(0)}));
    EXPECT_TRUE(result.discardedDamagedBytes);
    EXPECT_EQ(sequencesOf(result.pages), (std::vector<std::uint32_t>{0}));

    // A page cut short by a reconnect swallows the start of what follows; the parser finds
    // its way back to the pages after it.
    const OggBytes cutPage = smallPage(1, 400);
    // Only 200 of the 429 bytes the header claims (27 + 2 lacing + 400) arrive. The claimed span
    // therefore ends at offset 429, inside page 5, which starts at 200 + 3 * 58 = 374. Page 6 at
    // offset 432 is the first whole page left.
    OggBytes stream(cutPage.begin(), cutPage.begin() + 200);
    for (std::uint32_t sequence = 2; sequence <= 11; ++sequence) {
        const OggBytes page = smallPage(sequence);
        stream.insert(stream.end(), page.begin(), page.end());
    }
    OggPageParser cut;
    const OggParseResult afterCut = cut.append(stream);
    EXPECT_TRUE(afterCut.discardedDamagedBytes);
    ASSERT_FALSE(afterCut.pages.empty());
    EXPECT_EQ(afterCut.pages.front().sequence(), 6u);
    EXPECT_EQ(afterCut.pages.back().sequence(), 11u);
}

TEST(OggPageParser, FindsACapturePatternSplitAcrossAppends) {
    const OggBytes page = smallPage(0);
    OggPageParser parser;
    // The two bytes after the noise are the start of a real page, and they must survive until the
    // rest arrives.
    const OggParseResult first = parser.append(concat({byteViewOf("noise"), std::span(page).first(2)}));
    EXPECT_TRUE(first.discardedDamagedBytes);
    EXPECT_TRUE(first.pages.empty());
    // Besides a possible partial capture pattern, nothing more than three bytes may be kept.
    EXPECT_LE(parser.bufferedBytes().size(), 3u);
    const OggParseResult second = parser.append(std::span(page).subspan(2));
    EXPECT_EQ(sequencesOf(second.pages), (std::vector<std::uint32_t>{0}));
    EXPECT_TRUE(parser.bufferedBytes().empty());
}

TEST(OggPageParser, KeepsOnlyAFewBytesOfAStreamWithoutPages) {
    OggPageParser parser;
    // 100'000 bytes with no page in them: only the last three are kept, since they might still
    // begin a capture pattern.
    const OggBytes noise(100'000, 'x');
    const OggParseResult result = parser.append(noise);
    EXPECT_TRUE(result.discardedDamagedBytes);
    EXPECT_TRUE(result.pages.empty());
    EXPECT_EQ(parser.bufferedBytes().size(), 3u);
    // The leftover bytes must not get in the way of a real page that follows.
    EXPECT_EQ(sequencesOf(parser.append(smallPage(4)).pages), (std::vector<std::uint32_t>{4}));
}

TEST(OggPageParser, WaitsForAPageOfTheLargestSize) {
    // 65'024 bytes lace as 254 segments of 255 plus one of 254, so 255 segments in all; the page
    // is 27 + 255 + 65'024 bytes.
    std::vector<OggBytes> packets(1, OggBytes(255 * 255 - 1, 0x11));
    const OggBytes largest = oggPageWithPackets(0, 1, 5, 0, packets);
    ASSERT_EQ(largest.size(), ogg_layout::maxPageSize - 1);  // 255 segments, the last 254 bytes
    OggPageParser parser;
    // One byte short of a maximal page yields nothing, so a page that is almost full is not
    // mistaken for complete.
    EXPECT_TRUE(parser.append(std::span(largest).first(largest.size() - 1)).pages.empty());
    EXPECT_EQ(parser.append(std::span(largest).last(1)).pages.size(), 1u);
}

}  // namespace
}  // namespace tovalune
