/*
 * Tests two readers of HLS timed metadata: MpegTsId3Reader, which pulls ID3 tags out of MPEG
 * transport streams, and HlsTimedMetadataTap, which watches the resources of a stream capture and
 * delivers titled tags. The helpers build a transport stream by hand. A program association packet
 * points at a program map that names an audio PID and a metadata PID. Metadata PES packets
 * carrying ID3 tags are split over 188-byte packets between chunks of audio. The reader tests feed
 * these bytes in pieces of several sizes. The tap tests announce a resource, pass its bytes and
 * end it, then check what Deliveries collected.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "playback/player/hls_timed_metadata_tap.h"
#include "playback/player/id3_test_tags.h"
#include "playback/player/mpeg_ts_id3_reader.h"

namespace tovalune {
namespace {

using test::Bytes;
using Kind = stream::StreamCaptureResourceKind;

// PIDs used in both the tables and the packets; the program map is found under kPmtPid and lists
// the other two.
constexpr std::uint16_t kPmtPid = 0x1000;
constexpr std::uint16_t kAudioPid = 0x0100;
constexpr std::uint16_t kMetadataPid = 0x0102;

// One 188-byte packet; a short payload is padded with adaptation-field stuffing.
Bytes tsPacket(std::uint16_t pid, bool unitStart, const Bytes& payload)
{
    // Sync byte 0x47, the payload-unit-start bit when a PES or section begins here, and the upper
    // bits of the PID.
    Bytes packet{0x47, std::uint8_t((unitStart ? 0x40 : 0) | (pid >> 8)), std::uint8_t(pid & 0xFF)};
    const std::size_t room = 184;
    if (payload.size() >= room) {
        // Payload only: a payload of 184 bytes or more fills the packet, and anything past 184 is
        // dropped, which is why packetize cuts 184-byte pieces.
        packet.push_back(0x10);
        packet.insert(packet.end(), payload.begin(), payload.begin() + room);
        return packet;
    }
    packet.push_back(0x30);
    // Pads to exactly 188 bytes. For a 100-byte payload the adaptation field length is 83: one
    // flags byte plus 82 stuffing bytes, and 4 + 1 + 83 + 100 = 188. At 183 bytes the length is 0
    // and no flags byte is written.
    const std::size_t adaptationLength = room - 1 - payload.size();
    packet.push_back(std::uint8_t(adaptationLength));
    if (adaptationLength > 0) {
        packet.push_back(0x00);
        packet.insert(packet.end(), adaptationLength - 1, 0xFF);
    }
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// A section in a packet: pointer field, then the section with a dummy CRC.
Bytes sectionPayload(std::uint8_t tableId, const Bytes& afterLength)
{
    // The section length counts the bytes after the length field, including the four CRC bytes
    // appended below.
    const std::size_t sectionLength = afterLength.size() + 4;
    // The leading 0x00 is the pointer field, so the section starts right after it.
    Bytes payload{0x00, tableId, std::uint8_t(0xB0 | (sectionLength >> 8)), std::uint8_t(sectionLength & 0xFF)};
    payload.insert(payload.end(), afterLength.begin(), afterLength.end());
    payload.insert(payload.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    return payload;
}

Bytes programAssociation()
{
    // Maps program 1 to kPmtPid.
    return tsPacket(0, true,
                    sectionPayload(0x00, {0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01,
                                          std::uint8_t(0xE0 | (kPmtPid >> 8)), std::uint8_t(kPmtPid & 0xFF)}));
}

Bytes programMap()
{
    // A metadata descriptor naming ID3 as the format, attached to the metadata stream entry below.
    const Bytes id3Descriptor{0x26, 0x0D, 0xFF, 0xFF, 'I', 'D', '3', ' ', 0xFF, 'I', 'D', '3', ' ', 0x00, 0x0F};
    Bytes body{0x00, 0x01, 0xC1, 0x00, 0x00, std::uint8_t(0xE0 | (kAudioPid >> 8)), std::uint8_t(kAudioPid & 0xFF),
               0xF0, 0x00};
    // The audio PID appears as the PCR PID above and as an elementary stream here; the next entry,
    // with stream type 0x15, is the one that marks kMetadataPid as metadata.
    body.insert(body.end(), {0x0F, std::uint8_t(0xE0 | (kAudioPid >> 8)), std::uint8_t(kAudioPid & 0xFF), 0xF0, 0x00});
    body.insert(body.end(), {0x15, std::uint8_t(0xE0 | (kMetadataPid >> 8)), std::uint8_t(kMetadataPid & 0xFF), 0xF0,
                             std::uint8_t(id3Descriptor.size())});
    body.insert(body.end(), id3Descriptor.begin(), id3Descriptor.end());
    return tsPacket(kPmtPid, true, sectionPayload(0x02, body));
}

// A private_stream_1 PES packet with a PTS around the tag.
Bytes metadataPes(const Bytes& tag, bool withLength = true)
{
    // PES_packet_length counts what follows it: three header bytes, a five-byte PTS and the tag.
    const std::size_t length = 3 + 5 + tag.size();
    Bytes pes{0x00, 0x00, 0x01, 0xBD};
    // A length of zero leaves the PES unbounded, so the reader has to end it at the next unit
    // start or at finish.
    pes.push_back(withLength ? std::uint8_t(length >> 8) : 0);
    pes.push_back(withLength ? std::uint8_t(length & 0xFF) : 0);
    pes.insert(pes.end(), {0x84, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01});
    pes.insert(pes.end(), tag.begin(), tag.end());
    return pes;
}

// The PES split over packets of one PID.
Bytes packetize(std::uint16_t pid, const Bytes& pes)
{
    Bytes out;
    // Only the first packet sets unit start. A 500-byte PES becomes pieces of 184, 184 and 132
    // bytes, and tsPacket pads the last one.
    for (std::size_t offset = 0; offset < pes.size(); offset += 184) {
        const Bytes piece(pes.begin() + std::ptrdiff_t(offset),
                          pes.begin() + std::ptrdiff_t(std::min(pes.size(), offset + 184)));
        const Bytes packet = tsPacket(pid, offset == 0, piece);
        out.insert(out.end(), packet.begin(), packet.end());
    }
    return out;
}

Bytes segmentWithTags(const std::vector<Bytes>& tags, bool withLength = true)
{
    Bytes segment = programAssociation();
    const Bytes pmt = programMap();
    segment.insert(segment.end(), pmt.begin(), pmt.end());
    // 400 bytes of audio take three packets: 184, 184 and 32 bytes.
    const Bytes audio = packetize(kAudioPid, Bytes(400, 0xAB));
    for (const auto& tag : tags) {
        // Audio comes before every tag and once more at the end, so metadata packets always sit
        // between packets of another PID.
        segment.insert(segment.end(), audio.begin(), audio.end());
        const Bytes metadata = packetize(kMetadataPid, metadataPes(tag, withLength));
        segment.insert(segment.end(), metadata.begin(), metadata.end());
    }
    segment.insert(segment.end(), audio.begin(), audio.end());
    return segment;
}

std::vector<Id3Tag> readInPieces(const Bytes& segment, std::size_t pieceSize)
{
    MpegTsId3Reader reader;
    std::vector<Id3Tag> tags;
    for (std::size_t offset = 0; offset < segment.size(); offset += pieceSize) {
        const auto piece = std::span(segment).subspan(offset, std::min(pieceSize, segment.size() - offset));
        for (auto& tag : reader.feed(piece))
            tags.push_back(std::move(tag));
    }
    // finish() hands out what is still pending, such as an unbounded PES at the segment end.
    for (auto& tag : reader.finish())
        tags.push_back(std::move(tag));
    return tags;
}

TEST(MpegTsId3Reader, FindsTheTagsOfTheMetadataStreamInAnyPieces)
{
    const Bytes first = test::songTag("First", "Artist");
    // Larger than one packet, so the PES spans several.
    const Bytes second = test::songTag(std::string(500, 's'));
    const Bytes segment = segmentWithTags({first, second});
    // Sizes range from one byte to the whole segment, so the pieces split packets, headers and the
    // multi-packet PES at varying places.
    for (std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{188}, std::size_t{1000}, segment.size()}) {
        EXPECT_EQ(readInPieces(segment, pieceSize), (std::vector<Id3Tag>{first, second})) << pieceSize;
    }
}

TEST(MpegTsId3Reader, UnboundedPesPacketsEndAtTheNextStartOrTheSegmentEnd)
{
    const Bytes first = test::songTag("First");
    const Bytes second = test::songTag("Second");
    EXPECT_EQ(readInPieces(segmentWithTags({first, second}, false), 100), (std::vector<Id3Tag>{first, second}));
}

TEST(MpegTsId3Reader, IgnoresStreamsTheProgramMapDoesNotNameAsMetadata)
{
    Bytes segment = programAssociation();
    const Bytes pmt = programMap();
    segment.insert(segment.end(), pmt.begin(), pmt.end());
    // An ID3-looking PES on the audio PID.
    const Bytes onAudio = packetize(kAudioPid, metadataPes(test::songTag("Not metadata")));
    segment.insert(segment.end(), onAudio.begin(), onAudio.end());
    // The PES sits on a PID the map lists as audio, so no tag is expected.
    EXPECT_TRUE(readInPieces(segment, 188).empty());

    // Without the program tables nothing is known to be metadata.
    EXPECT_TRUE(readInPieces(packetize(kMetadataPid, metadataPes(test::songTag("Song"))), 188).empty());
}

TEST(MpegTsId3Reader, SurvivesGarbage)
{
    Bytes garbage(5000);
    // Fixed bytes, so a failure reproduces.
    for (std::size_t index = 0; index < garbage.size(); ++index)
        garbage[index] = std::uint8_t(index * 37 % 251);
    Bytes segment = segmentWithTags({test::songTag("Song")});
    // Inserted 300 bytes in, inside the program map packet (bytes 188 to 375), which shifts every
    // later packet off the 188-byte grid.
    segment.insert(segment.begin() + 300, garbage.begin(), garbage.end());
    // Whatever it finds, it reads nothing out of bounds (sanitizers watch).
    (void)readInPieces(segment, 61);
    // The header data length 0xFF runs past the nine bytes given, and the second packet ends
    // inside the start code; both give no tag.
    EXPECT_EQ(id3TagFromPesPacket(Bytes{0x00, 0x00, 0x01, 0xBD, 0x00, 0x03, 0x84, 0x80, 0xFF}), std::nullopt);
    EXPECT_EQ(id3TagFromPesPacket(Bytes{0x00, 0x00, 0x01}), std::nullopt);
}

struct Deliveries {
    std::vector<std::vector<platform::TimedMetadataGroup>> received;
    HlsTimedMetadataTap::Delivery delivery()
    {
        // Each delivery adds one entry, so the size of received counts the calls.
        return [this](std::vector<platform::TimedMetadataGroup> groups) { received.push_back(std::move(groups)); };
    }
};

TEST(HlsTimedMetadataTap, DeliversTitledTagsOfPackedAudioSegments)
{
    Deliveries deliveries;
    HlsTimedMetadataTap tap(deliveries.delivery());
    // A tag with only a PRIV frame has no title and is not expected among the deliveries.
    const Bytes timestampOnly = test::id3Tag({test::id3Frame("PRIV", test::bytesOf("com.apple.streaming"))});
    const Bytes song = test::songTag("Song", "Artist");
    Bytes segment = timestampOnly;
    segment.insert(segment.end(), song.begin(), song.end());
    // ADTS-looking bytes followed by the letters ID3 after the tags; only the song tag is
    // expected.
    segment.insert(segment.end(), {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC, 'I', 'D', '3'});

    tap.resourceStarted(Kind::hlsMedia, 5);
    // Three bytes at a time, so tag headers and frames are split between calls.
    for (std::size_t offset = 0; offset < segment.size(); offset += 3)
        tap.audio(std::span(segment).subspan(offset, std::min<std::size_t>(3, segment.size() - offset)), 5);
    tap.resourceEnded(5);

    ASSERT_EQ(deliveries.received.size(), 1u);
    EXPECT_EQ(deliveries.received[0], (std::vector{HlsTimedMetadataTap::groupForTag(song)}));
}

TEST(HlsTimedMetadataTap, ReadsTransportStreamSegmentsAndSkipsOtherResources)
{
    Deliveries deliveries;
    HlsTimedMetadataTap tap(deliveries.delivery());
    const Bytes song = test::songTag("Song");
    const Bytes segment = segmentWithTags({song});

    tap.resourceStarted(Kind::continuous, 1);
    tap.audio(song, 1);
    tap.resourceStarted(Kind::hlsInitialization, 2);
    tap.audio(song, 2);
    // Connection 3 was never announced with resourceStarted.
    tap.audio(song, 3);  // no response seen
    EXPECT_TRUE(deliveries.received.empty());

    tap.resourceStarted(Kind::hlsMedia, 4);
    tap.audio(segment, 4);
    tap.resourceEnded(4);
    ASSERT_EQ(deliveries.received.size(), 1u);
    EXPECT_EQ(deliveries.received[0], (std::vector{HlsTimedMetadataTap::groupForTag(song)}));

    // A segment that is neither (fragmented MP4) is left alone.
    tap.resourceStarted(Kind::hlsMedia, 6);
    // Starts like an MP4 box of type ftyp.
    const Bytes mp4{0x00, 0x00, 0x00, 0x18, 'f', 't', 'y', 'p'};
    tap.audio(mp4, 6);
    // The song bytes fed after it on the same connection are expected to produce no delivery
    // either.
    tap.audio(song, 6);
    tap.resourceEnded(6);
    EXPECT_EQ(deliveries.received.size(), 1u);
}

}  // namespace
}  // namespace tovalune
