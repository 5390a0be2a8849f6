// Where a recording of a continuous MP3 or ADTS connection begins: streams joined inside a
// frame, false syncs, tags, other framings, the end of the search, fed in chunks of every size.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "recording/audio_frame_alignment.h"

namespace tovalune {
namespace {

using Bytes = std::vector<std::uint8_t>;
using AlignedFormat = BroadcastRecordingFormat;
// The search limit of the code under test; cases below place a frame's confirmation exactly at it
// and one byte past it.
constexpr std::size_t kSearched = AudioFrameAlignment::kMaximumSearchedBytes;

// Version bits 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5; layer bits 1: III, 2: II, 3: I. No checksum,
// joint stereo.
Bytes mpegAudioHeaderOf(int version, int layerBits, int bitrateIndex, int sampleRateIndex, bool padding = false)
{
    // Version lands in bits 3–4 of the second byte and the layer in bits 1–2; the third byte holds
    // the bitrate index in its high nibble, the sample-rate index in bits 2–3 and padding in bit
    // 1.
    return {0xFF, std::uint8_t(0xE1 | version << 3 | layerBits << 1),
            std::uint8_t(bitrateIndex << 4 | sampleRateIndex << 2 | (padding ? 0x02 : 0)), 0x44};
}

// MPEG-4 AAC LC, two channels, no checksum; sampling index 4 is 44.1 kHz.
Bytes adtsHeaderOf(std::size_t length, int samplingIndex = 4)
{
    // The 13-bit frame length is split: its top 2 bits end byte 3, the next 8 fill byte 4 and the
    // low 3 start byte 5; the header is 7 bytes.
    return {0xFF, 0xF1, std::uint8_t(0x40 | samplingIndex << 2), std::uint8_t(0x80 | length >> 11),
            std::uint8_t(length >> 3), std::uint8_t((length & 0x07) << 5 | 0x1F), 0xFC};
}

// Bytes that hold no frame header.
Bytes fillerBytes(std::size_t count, std::uint8_t value = 0x5A) { return Bytes(count, value); }

Bytes frameOf(Bytes header, std::size_t length)
{
    // The rest of the frame is filler with no 0xFF byte, so the only syncs in a stream are the
    // headers the test placed.
    header.resize(length, 0x5A);
    return header;
}

Bytes joinedBytes(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes repeatedFrames(const Bytes& header, std::size_t length, int count)
{
    Bytes all;
    for (int index = 0; index < count; ++index)
        all = joinedBytes({all, frameOf(header, length)});
    return all;
}

// 128 kbit/s at 44.1 kHz as an encoder writes it: 417 bytes, every other frame padded to 418.
Bytes mp3Stream(int count)
{
    Bytes all;
    for (int index = 0; index < count; ++index) {
        // Odd-indexed frames carry the padding bit and are one byte longer, so frames start at 0,
        // 417, 835, 1252 rather than at a fixed step.
        const bool padded = index % 2 == 1;
        all = joinedBytes({all, frameOf(mpegAudioHeaderOf(3, 1, 9, 0, padded), padded ? 418 : 417)});
    }
    return all;
}

// Frames of varying length, as AAC's are.
Bytes adtsStream(int count)
{
    Bytes all;
    for (int index = 0; index < count; ++index) {
        // Lengths cycle 300, 337, 374, 411, and each header states its own frame's length.
        const std::size_t length = 300 + std::size_t(index % 4) * 37;
        all = joinedBytes({all, frameOf(adtsHeaderOf(length), length)});
    }
    return all;
}

// An ID3v2.4 tag around `body`.
Bytes id3TagAround(const Bytes& body, bool footer = false)
{
    const std::size_t size = body.size();
    // The size is written as four 7-bit groups with each top bit clear and counts only the body;
    // flag 0x10 announces a footer, which repeats the size bytes.
    Bytes header = {'I', 'D', '3', 0x04, 0x00, std::uint8_t(footer ? 0x10 : 0x00),
                    std::uint8_t(size >> 21 & 0x7F), std::uint8_t(size >> 14 & 0x7F), std::uint8_t(size >> 7 & 0x7F),
                    std::uint8_t(size & 0x7F)};
    Bytes tag = joinedBytes({header, body});
    if (footer)
        tag = joinedBytes({tag, {'3', 'D', 'I', 0x04, 0x00, 0x10, header[6], header[7], header[8], header[9]}});
    return tag;
}

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct AlignmentRun {
    Bytes due;
    bool passing = false;
    std::size_t held = 0;
};

// Feeds the stream in slices of chunkBytes, the last possibly shorter, and concatenates what each
// take returns, so every chunking can be compared with one expected tail.
AlignmentRun fedInChunks(AlignedFormat format, const Bytes& stream, std::size_t chunkBytes)
{
    AudioFrameAlignment alignment(format);
    AlignmentRun run;
    for (std::size_t at = 0; at < stream.size(); at += chunkBytes) {
        const std::size_t end = std::min(stream.size(), at + chunkBytes);
        const auto due = alignment.take(std::span(stream).subspan(at, end - at));
        run.due.insert(run.due.end(), due.begin(), due.end());
    }
    run.passing = alignment.isPassingThrough();
    run.held = alignment.heldByteCount();
    return run;
}

TEST(AudioFrameAlignment, BeginsAtTheFirstConfirmedFrameHoweverTheBytesAreChunked)
{
    // The tag body holds real MP3 frames after 30 filler bytes; they must be skipped with the tag
    // rather than taken as the start.
    const Bytes id3Body = joinedBytes({fillerBytes(30), mp3Stream(3)});  // frames inside a tag are no audio
    // Expected starts are sums of what precedes the first real frame: 20 filler + 4-byte false
    // header + 180 filler gives 204, the ADTS one 10 + 7 + 100 = 117, and an ID3 tag adds its
    // 10-byte header, 20 with a footer. With kSearched - 421 filler, the first 417-byte frame and
    // the next 4-byte header end exactly at the limit; one more filler byte puts confirmation past
    // it and the stream is written from byte 0.
    const struct {
        std::string name;
        AlignedFormat format;
        Bytes stream;
        // Where the bytes due begin; none while the search still holds them all.
        std::optional<std::size_t> firstDue;
    } cases[] = {
        {"MP3 joined inside a frame", AlignedFormat::mp3, joinedBytes({fillerBytes(300), mp3Stream(6)}), 300},
        {"MP3 joined at a frame", AlignedFormat::mp3, mp3Stream(6), 0},
        {"'[' before the first frame", AlignedFormat::mp3,
         joinedBytes({textBytes("[00:12.34]"), fillerBytes(90), mp3Stream(6)}), 100},
        {"a false sync whose next header is missing", AlignedFormat::mp3,
         joinedBytes({fillerBytes(20), mpegAudioHeaderOf(3, 1, 9, 0), fillerBytes(180), mp3Stream(6)}), 204},
        {"a header of another sample rate at the frame's distance", AlignedFormat::mp3,
         joinedBytes({fillerBytes(10), mpegAudioHeaderOf(3, 1, 9, 1), fillerBytes(380), mp3Stream(6)}), 394},
        {"MPEG-1 layer II", AlignedFormat::mp3,
         joinedBytes({fillerBytes(500), repeatedFrames(mpegAudioHeaderOf(3, 2, 14, 2), 1728, 3)}), 500},
        {"MPEG-1 layer I", AlignedFormat::mp3,
         joinedBytes({fillerBytes(500), repeatedFrames(mpegAudioHeaderOf(3, 3, 14, 2), 672, 3)}), 500},
        {"MPEG-2 layer III", AlignedFormat::mp3,
         joinedBytes({fillerBytes(100), repeatedFrames(mpegAudioHeaderOf(2, 1, 8, 0), 208, 4)}), 100},
        {"MPEG-2.5 layer III", AlignedFormat::mp3,
         joinedBytes({fillerBytes(50), repeatedFrames(mpegAudioHeaderOf(0, 1, 1, 2), 72, 4)}), 50},
        {"an ID3 tag at the start is dropped by its size", AlignedFormat::mp3,
         joinedBytes({id3TagAround(id3Body), fillerBytes(100), mp3Stream(4)}), 10 + id3Body.size() + 100},
        {"an ID3 tag with a footer", AlignedFormat::mp3, joinedBytes({id3TagAround(id3Body, true), mp3Stream(3)}),
         20 + id3Body.size()},
        {"an ID3 tag larger than the search", AlignedFormat::mp3,
         joinedBytes({id3TagAround(fillerBytes(2 * kSearched)), mp3Stream(3)}), 10 + 2 * kSearched},
        {"an ID3 size too large to trust is searched through", AlignedFormat::mp3,
         joinedBytes({{'I', 'D', '3', 0x04, 0x00, 0x00, 0x7F, 0x7F, 0x7F, 0x7F}, fillerBytes(200), mp3Stream(4)}),
         210},
        {"'ID3' without a tag header", AlignedFormat::mp3,
         joinedBytes({textBytes("ID3"), fillerBytes(7, 0xFF), fillerBytes(40), mp3Stream(3)}), 50},
        {"ADTS joined inside a frame", AlignedFormat::aac, joinedBytes({fillerBytes(150), adtsStream(6)}), 150},
        {"an ADTS false sync whose next header is missing", AlignedFormat::aac,
         joinedBytes({fillerBytes(10), adtsHeaderOf(200), fillerBytes(100), adtsStream(6)}), 117},
        {"an ADTS header of another sampling rate at the frame's distance", AlignedFormat::aac,
         joinedBytes({fillerBytes(10), adtsHeaderOf(200, 3), fillerBytes(193), adtsStream(6)}), 210},
        {"an ID3 tag before ADTS", AlignedFormat::aac, joinedBytes({id3TagAround(fillerBytes(64)), adtsStream(3)}), 74},
        {"MP3 frames are no ADTS frames: written as they come", AlignedFormat::aac, mp3Stream(70), 0},
        {"no frame within the search: written as it comes", AlignedFormat::mp3, fillerBytes(kSearched + 100), 0},
        {"a frame confirmed at the end of the search", AlignedFormat::mp3,
         joinedBytes({fillerBytes(kSearched - 421), mp3Stream(3)}), kSearched - 421},
        {"a frame confirmed a byte past the search: written as it comes", AlignedFormat::mp3,
         joinedBytes({fillerBytes(kSearched - 420), mp3Stream(3)}), 0},
        {"still looking", AlignedFormat::mp3, joinedBytes({fillerBytes(1000), mp3Stream(1)}), std::nullopt},
        {"an HLS format joins whole", AlignedFormat::ts, fillerBytes(100), 0},
    };
    // Chunks of 1, 3, 7, 417, 4096 bytes and the whole stream split headers, tags and the search
    // limit at many offsets; the result must not depend on where.
    for (const auto& testCase : cases) {
        for (const std::size_t chunkBytes : {std::size_t(1), std::size_t(3), std::size_t(7), std::size_t(417),
                                             std::size_t(4096), testCase.stream.size()}) {
            SCOPED_TRACE(testCase.name + ", chunks of " + std::to_string(chunkBytes));
            const AlignmentRun run = fedInChunks(testCase.format, testCase.stream, chunkBytes);
            if (testCase.firstDue) {
                // A found start means every byte before it was dropped, every byte from it on was
                // released, and nothing is left held.
                EXPECT_EQ(run.due, Bytes(testCase.stream.begin() + std::ptrdiff_t(*testCase.firstDue),
                                         testCase.stream.end()));
                EXPECT_TRUE(run.passing);
                EXPECT_EQ(run.held, 0u);
            } else {
                EXPECT_TRUE(run.due.empty());
                EXPECT_FALSE(run.passing);
                // While still searching, every byte fed is held and none is released.
                EXPECT_EQ(run.held, testCase.stream.size());
            }
        }
    }
}

TEST(AudioFrameAlignment, HoldsAFrameUntilTheNextHeaderIsWholeThenPassesEveryChunkAsItIs)
{
    AudioFrameAlignment alignment(AlignedFormat::aac);
    const Bytes stream = joinedBytes({fillerBytes(40), adtsStream(2)});
    // 40 filler bytes, the first ADTS frame's 300 bytes, then the second frame's 7-byte header.
    const std::size_t confirmedAt = 40 + 300 + 7;  // the second frame's header ends there
    // One byte short of that header's end, the frame is not confirmed and all 346 bytes stay held.
    EXPECT_TRUE(alignment.take(std::span(stream).first(confirmedAt - 1)).empty());
    EXPECT_EQ(alignment.heldByteCount(), confirmedAt - 1);

    // The last byte confirms the frame; the release drops the 40 filler bytes and includes the
    // held second header.
    const auto due = alignment.take(std::span(stream).subspan(confirmedAt - 1, 1));
    EXPECT_EQ(Bytes(due.begin(), due.end()), Bytes(stream.begin() + 40, stream.begin() + std::ptrdiff_t(confirmedAt)));
    EXPECT_TRUE(alignment.isPassingThrough());

    // Once aligned nothing is checked again: a broken frame later is the stream's own.
    const Bytes later = joinedBytes({textBytes("[broken"), stream});
    const auto passed = alignment.take(later);
    // In pass-through the returned span points at the caller's own bytes, so nothing is copied or
    // checked.
    EXPECT_EQ(passed.data(), later.data());
    EXPECT_EQ(passed.size(), later.size());
}

}  // namespace
}  // namespace tovalune
