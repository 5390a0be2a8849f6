/*
 * Checks the single-page building blocks. These are the Ogg checksum, OggPage::fromBytes and its
 * rejection of malformed input, and oggPagesForPacket, which laces a packet over pages and
 * advances the caller's sequence counter. It also covers codec detection from identification
 * packets and recognition of Ogg media types. A page written by another muxer anchors the field
 * readers, while the other cases use pages built by test helpers.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "support/ogg_test_streams.h"
#include "playback/ogg/ogg_content_type.h"
#include "playback/ogg/ogg_crc.h"
#include "playback/ogg/ogg_page.h"
#include "playback/ogg/ogg_page_writer.h"
#include "playback/ogg/ogg_stream_codec.h"

namespace tovalune {
namespace {

using test::oggPageBytes;

// Copies the characters into owned bytes. Escaped bytes such as \x7F pass through unchanged.
OggBytes oggBytesOf(std::string_view text) {
    return OggBytes(text.begin(), text.end());
}

// The identification page of an Ogg Opus stream written by an independent muxer.
const OggBytes knownOpusHeadPage{
    0x4f, 0x67, 0x67, 0x53, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x45, 0x2a,
    0x01, 0x6f, 0x00, 0x00, 0x00, 0x00, 0xce, 0x6f, 0xd4, 0xef, 0x01, 0x13, 0x4f, 0x70, 0x75, 0x73,
    0x48, 0x65, 0x61, 0x64, 0x01, 0x02, 0x38, 0x01, 0x80, 0xbb, 0x00, 0x00, 0x00, 0x00, 0x00,
};

TEST(OggCrc, MatchesTheReferenceValues) {
    EXPECT_EQ(oggCRC(oggBytesOf("123456789")), 0x89A1897Fu);
    // An empty input gives 0.
    EXPECT_EQ(oggCRC({}), 0u);
    OggBytes zeroed = knownOpusHeadPage;
    // Bytes 22 to 25 are the checksum field. oggPageCRC must equal the plain CRC of the page with
    // that field zeroed, which is how a stored checksum is computed and checked.
    std::fill(zeroed.begin() + 22, zeroed.begin() + 26, 0);
    EXPECT_EQ(oggCRC(zeroed), 0xEFD46FCEu);
    EXPECT_EQ(oggPageCRC(knownOpusHeadPage), 0xEFD46FCEu);
}

TEST(OggPage, ReadsTheFieldsOfAKnownPage) {
    const auto page = OggPage::fromBytes(knownOpusHeadPage, OggCrcCheck::validate);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->headerType(), ogg_layout::firstPageFlag);
    EXPECT_TRUE(page->isFirstPage());
    EXPECT_FALSE(page->isContinued());
    EXPECT_EQ(page->granulePosition(), 0u);
    EXPECT_EQ(page->serial(), 0x6F012A45u);
    EXPECT_EQ(page->sequence(), 0u);
    // One lacing value of 19 matches the 19-byte body, which is a single packet ending on this
    // page.
    EXPECT_EQ(OggBytes(page->lacingValues().begin(), page->lacingValues().end()), OggBytes{19});
    EXPECT_EQ(page->body().size(), 19u);
    EXPECT_EQ(detectOggCodec(page->body()), OggStreamCodec::opus);
    // data() returns the page's bytes exactly as given, header included.
    EXPECT_EQ(page->data(), knownOpusHeadPage);
}

TEST(OggPage, RejectsAnythingButExactlyOneValidPage) {
    // Two lacing values, 3 and 0, cover the 3-byte body, giving 27 + 2 + 3 = 32 bytes. The next
    // line shows that a page with no segments is valid too.
    const OggBytes valid = oggPageBytes(0, 7, 1, 2, OggBytes{3, 0}, oggBytesOf("abc"));
    ASSERT_TRUE(OggPage::fromBytes(valid, OggCrcCheck::validate));
    ASSERT_TRUE(OggPage::fromBytes(oggPageBytes(0, 0, 1, 0, {}, {}), OggCrcCheck::validate));

    // Each call copies the valid page, so every case differs from it in one byte only.
    auto withByte = [&](std::size_t offset, std::uint8_t value) {
        OggBytes changed = valid;
        changed[offset] = value;
        return changed;
    };
    OggBytes longer = valid;
    longer.push_back(0);
    OggBytes versionOne = withByte(4, 1);
    storeOggPageCRC(versionOne);
    // 28 bytes is the header plus the first of the two lacing values.
    const OggBytes shortSegmentTable{valid.begin(), valid.begin() + 28};

    const struct {
        const char* name;
        OggBytes bytes;
    } cases[] = {
        {"shorter than a header", OggBytes(valid.begin(), valid.begin() + 26)},
        {"no capture pattern", withByte(0, 'o')},
        {"version 1", versionOne},
        {"segment table cut", shortSegmentTable},
        {"body cut", OggBytes(valid.begin(), valid.end() - 1)},
        {"trailing byte", longer},
        {"segment count too large", withByte(26, 3)},
        {"wrong checksum", withByte(22, valid[22] ^ 1)},
        {"changed body", withByte(valid.size() - 1, 'x')},
    };
    for (const auto& testCase : cases) {
        // With validation on, every case must be rejected, from structural faults to checksum
        // mismatches.
        EXPECT_FALSE(OggPage::fromBytes(testCase.bytes, OggCrcCheck::validate)) << testCase.name;
    }
    // Skipping the check accepts a wrong checksum, but version 1 is still rejected, so skip drops
    // only the checksum comparison.
    EXPECT_TRUE(OggPage::fromBytes(withByte(22, valid[22] ^ 1), OggCrcCheck::skip));
    EXPECT_FALSE(OggPage::fromBytes(versionOne, OggCrcCheck::skip));
}

// Each case ends a packet at a segment boundary. 255 needs a closing 0, and 65'025 = 255 * 255
// fills a page so that its 0 spills onto a second page. 70'000 leaves 4'975 = 19 * 255 + 130 after
// the first page, so the second page has 20 segments.
TEST(OggPageWriter, LacesPacketsOfEveryBoundaryLength) {
    const struct {
        std::size_t length;
        std::vector<std::vector<std::uint8_t>> expectedLacing;  // per page, shortened to first/last values
        std::vector<std::size_t> expectedSegmentCounts;
    } cases[] = {
        {0, {{0}}, {1}},
        {255, {{255, 0}}, {2}},
        {65'025, {{255, 255}, {0}}, {255, 1}},
        {70'000, {{255, 255}, {255, 130}}, {255, 20}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.length);
        OggBytes packet(testCase.length);
        for (std::size_t index = 0; index < packet.size(); ++index) {
            // A position-dependent pattern, so bytes that are shifted or reordered show up in the
            // rebuilt comparison.
            packet[index] = static_cast<std::uint8_t>(index * 7);
        }
        std::uint32_t sequence = 5;
        // sequence is passed by reference and advanced once per page written, which the next line
        // checks.
        const auto pages = oggPagesForPacket(packet, 0xABCD, sequence, true);
        ASSERT_EQ(pages.size(), testCase.expectedSegmentCounts.size());
        EXPECT_EQ(sequence, 5 + pages.size());
        OggBytes rebuilt;
        for (std::size_t index = 0; index < pages.size(); ++index) {
            const OggPage& page = pages[index];
            const auto lacing = page.lacingValues();
            ASSERT_EQ(lacing.size(), testCase.expectedSegmentCounts[index]);
            EXPECT_EQ(lacing.front(), testCase.expectedLacing[index].front());
            EXPECT_EQ(lacing.back(), testCase.expectedLacing[index].back());
            EXPECT_EQ(page.serial(), 0xABCDu);
            EXPECT_EQ(page.sequence(), 5 + index);
            EXPECT_EQ(page.headerType(), index == 0 ? ogg_layout::firstPageFlag : ogg_layout::continuedPacketFlag);
            // A page whose last lacing value is 255 finishes no packet, so it carries noGranule;
            // pages that end the packet carry 0 here.
            EXPECT_EQ(page.granulePosition(), lacing.back() == 255 ? ogg_layout::noGranule : 0u);
            rebuilt.insert(rebuilt.end(), page.body().begin(), page.body().end());
        }
        EXPECT_EQ(rebuilt, packet);
    }
}

TEST(OggPageWriter, FlagsOnlyTheStreamsFirstPageAndNumbersOnAcrossPackets) {
    std::uint32_t sequence = 0;
    // Only the stream's first packet passes true. The counter is shared, so the second packet's
    // page continues at 1.
    const auto first = oggPagesForPacket(test::opusHead(312), 9, sequence, true);
    const auto second = oggPagesForPacket(test::opusTags(), 9, sequence, false);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].headerType(), ogg_layout::firstPageFlag);
    EXPECT_EQ(second[0].headerType(), 0);
    EXPECT_EQ(second[0].sequence(), 1u);
    EXPECT_EQ(sequence, 2u);
}

TEST(OggStreamCodec, DetectsTheCodecFromIdentificationHeadersOnly) {
    EXPECT_EQ(detectOggCodec(oggBytesOf("OpusHead\x01\x02")), OggStreamCodec::opus);
    EXPECT_EQ(detectOggCodec(test::vorbisHeader(1, "")), OggStreamCodec::vorbis);
    // Vorbis headers of types 3 and 5 are not identification headers, so they name no codec.
    EXPECT_EQ(detectOggCodec(test::vorbisHeader(3)), std::nullopt);
    EXPECT_EQ(detectOggCodec(test::vorbisHeader(5)), std::nullopt);
    // A Vorbis signature cut one letter short must not match.
    EXPECT_EQ(detectOggCodec(OggBytes{1, 'v', 'o', 'r', 'b', 'i'}), std::nullopt);
    EXPECT_EQ(detectOggCodec(oggBytesOf("OpusTags")), std::nullopt);
    EXPECT_EQ(detectOggCodec(oggBytesOf("\x7F" "FLAC")), std::nullopt);
    EXPECT_EQ(detectOggCodec({}), std::nullopt);

    EXPECT_TRUE(isVorbisHeader(test::vorbisHeader(3, ""), 3));
    EXPECT_FALSE(isVorbisHeader(test::vorbisHeader(3), 5));
}

// As these cases show, whitespace and case are ignored, and parameters after ';' don't matter. An
// empty leading part is passed over, but only the first non-empty type is judged. So "text/plain;
// audio/ogg" fails, and "audio/ogg2" shows that a prefix is not enough.
TEST(OggContentType, RecognisesOggMediaTypes) {
    const struct {
        std::optional<std::string_view> contentType;
        bool isOgg;
    } cases[] = {
        {"audio/ogg", true},
        {"audio/ogg; codecs=opus", true},
        {"  Audio/OGG \r\n", true},
        {";audio/ogg", true},
        {"application/ogg", true},
        {"application/x-ogg", true},
        {"audio/x-ogg", true},
        {"audio/opus", true},
        {"audio/opus+ogg", true},
        {"audio/vorbis", true},
        {"audio/x-vorbis+ogg", true},
        {"audio/mpeg", false},
        {"audio/ogg2", false},
        {"text/plain; audio/ogg", false},
        {";;", false},
        {"", false},
        {std::nullopt, false},
    };
    for (const auto& testCase : cases) {
        // value_or labels the no-header case in failure messages.
        EXPECT_EQ(isOggContentType(testCase.contentType), testCase.isOgg) << testCase.contentType.value_or("<none>");
    }
}

}  // namespace
}  // namespace tovalune
