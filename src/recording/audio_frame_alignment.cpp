#include "recording/audio_frame_alignment.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tovalune {

namespace {

constexpr std::size_t kMpegAudioHeaderBytes = 4;
constexpr std::size_t kAdtsHeaderBytes = 7;
constexpr std::size_t kId3HeaderBytes = 10;
constexpr std::size_t kId3FooterBytes = 10;
constexpr std::array<std::uint8_t, 3> kId3Identifier = {'I', 'D', '3'};

// A frame header that parses: the frame's length in bytes, header included, and the fields
// every frame of one stream shares.
struct FrameHeader {
    std::size_t length = 0;
    std::uint32_t stream = 0;
};

// Kilobits per second by bitrate index (1 to 14): MPEG-1 layers I, II, III, then MPEG-2
// and 2.5 layer I, then their layers II and III.
constexpr std::array<std::array<int, 14>, 5> kMpegAudioBitrates = {{
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
}};
constexpr std::array<int, 3> kMpeg1SampleRates = {44'100, 48'000, 32'000};

std::optional<FrameHeader> mpegAudioHeader(std::span<const std::uint8_t> bytes)
{
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (bytes[1] >> 3) & 0x03;  // 0: MPEG-2.5, 1: reserved, 2: MPEG-2, 3: MPEG-1
    const int layerBits = (bytes[1] >> 1) & 0x03;  // 1: layer III, 2: layer II, 3: layer I
    const int bitrateIndex = bytes[2] >> 4;
    const int sampleRateIndex = (bytes[2] >> 2) & 0x03;
    const int padding = (bytes[2] >> 1) & 0x01;
    const int emphasis = bytes[3] & 0x03;
    // Free-format frames (bitrate index 0) carry no length; such a stream is written as it comes.
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || sampleRateIndex == 3 ||
        emphasis == 2)
        return std::nullopt;
    const int layer = 4 - layerBits;
    const bool mpeg1 = version == 3;
    const std::size_t table = mpeg1 ? std::size_t(layer - 1) : (layer == 1 ? 3u : 4u);
    const long kbps = kMpegAudioBitrates[table][std::size_t(bitrateIndex - 1)];
    const long sampleRate = kMpeg1SampleRates[std::size_t(sampleRateIndex)] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    long length = 0;
    if (layer == 1)
        length = (12'000 * kbps / sampleRate + padding) * 4;
    else if (layer == 2 || mpeg1)
        length = 144'000 * kbps / sampleRate + padding;
    else
        length = 72'000 * kbps / sampleRate + padding;
    // Version, layer and sample rate.
    const std::uint32_t stream = std::uint32_t(bytes[1] & 0x1E) << 8 | std::uint32_t(bytes[2] & 0x0C);
    return FrameHeader{std::size_t(length), stream};
}

std::optional<FrameHeader> adtsHeader(std::span<const std::uint8_t> bytes)
{
    // Sync word and layer 0.
    if (bytes[0] != 0xFF || (bytes[1] & 0xF6) != 0xF0)
        return std::nullopt;
    const int samplingIndex = (bytes[2] >> 2) & 0x0F;
    if (samplingIndex >= 13)
        return std::nullopt;  // reserved, or an explicit rate ADTS cannot carry
    const bool hasChecksum = (bytes[1] & 0x01) == 0;
    const std::size_t length =
        std::size_t(bytes[3] & 0x03) << 11 | std::size_t(bytes[4]) << 3 | std::size_t(bytes[5] >> 5);
    if (length < kAdtsHeaderBytes + (hasChecksum ? 2 : 0))
        return std::nullopt;
    // MPEG version, profile and sampling frequency.
    const std::uint32_t stream = std::uint32_t(bytes[1] & 0x08) << 8 | std::uint32_t(bytes[2] & 0xFC);
    return FrameHeader{length, stream};
}

}  // namespace

AudioFrameAlignment::AudioFrameAlignment(BroadcastRecordingFormat format)
{
    switch (format) {
    case BroadcastRecordingFormat::mp3:
        framing_ = Framing::mpegAudio;
        stage_ = Stage::readingTag;
        break;
    case BroadcastRecordingFormat::aac:
        framing_ = Framing::adts;
        stage_ = Stage::readingTag;
        break;
    default:
        stage_ = Stage::passing;
        break;
    }
}

std::span<const std::uint8_t> AudioFrameAlignment::take(std::span<const std::uint8_t> chunk)
{
    if (!released_.empty())
        released_ = {};
    if (stage_ == Stage::passing)
        return chunk;
    held_.insert(held_.end(), chunk.begin(), chunk.end());
    if (stage_ == Stage::readingTag)
        readTag();
    if (stage_ == Stage::skippingTag)
        skipTag();
    if (stage_ == Stage::searching)
        return search();
    return {};
}

// A tag at the start of a connection is dropped with the bytes before the first frame, rather
// than kept: it describes the stream, not the recording, and where a reconnect's connection
// takes over it would sit between frames in the middle of the file. It is skipped by its
// declared size, so that a tag larger than the search (cover art) or bytes inside it that
// look like frames do not stand in for the audio after it.
void AudioFrameAlignment::readTag()
{
    const std::size_t compared = std::min(held_.size(), kId3Identifier.size());
    if (!std::equal(held_.begin(), held_.begin() + std::ptrdiff_t(compared), kId3Identifier.begin())) {
        stage_ = Stage::searching;
        return;
    }
    if (held_.size() < kId3HeaderBytes)
        return;
    // Version and revision are never 0xFF; the size is four bytes of seven bits.
    const bool isTag =
        held_[3] != 0xFF && held_[4] != 0xFF &&
        std::all_of(held_.begin() + 6, held_.begin() + 10, [](std::uint8_t byte) { return byte < 0x80; });
    if (!isTag) {
        stage_ = Stage::searching;
        return;
    }
    std::size_t size = 0;
    for (std::size_t index = 6; index < kId3HeaderBytes; ++index)
        size = size << 7 | held_[index];
    if (size > kMaximumSkippedTagBytes) {
        // A damaged size would drop hours of audio: searched through like any other bytes.
        stage_ = Stage::searching;
        return;
    }
    const bool hasFooter = (held_[5] & 0x10) != 0;
    tagBytesLeft_ = kId3HeaderBytes + size + (hasFooter ? kId3FooterBytes : 0);
    stage_ = Stage::skippingTag;
}

void AudioFrameAlignment::skipTag()
{
    const std::size_t dropped = std::min(tagBytesLeft_, held_.size());
    held_.erase(held_.begin(), held_.begin() + std::ptrdiff_t(dropped));
    tagBytesLeft_ -= dropped;
    if (tagBytesLeft_ == 0)
        stage_ = Stage::searching;
}

std::span<const std::uint8_t> AudioFrameAlignment::search()
{
    const bool mpegAudio = framing_ == Framing::mpegAudio;
    const std::size_t headerBytes = mpegAudio ? kMpegAudioHeaderBytes : kAdtsHeaderBytes;
    const auto parse = [&](std::size_t at) {
        const std::span<const std::uint8_t> bytes(held_.data() + at, headerBytes);
        return mpegAudio ? mpegAudioHeader(bytes) : adtsHeader(bytes);
    };
    // A frame counts only when it and the header that confirms it lie within the search, so
    // that where the recording begins does not depend on how the bytes were chunked.
    const std::size_t end = std::min(held_.size(), kMaximumSearchedBytes);
    std::size_t at = searchedUpTo_;
    for (; at + headerBytes <= end; ++at) {
        const std::optional<FrameHeader> header = parse(at);
        if (!header)
            continue;
        const std::size_t next = at + header->length;
        if (next + headerBytes > end)
            break;  // its confirmation is not here yet
        const std::optional<FrameHeader> following = parse(next);
        if (following && following->stream == header->stream)
            return release(at);
    }
    searchedUpTo_ = at;
    // No frame of the expected kind where one must be: the stream is framed otherwise (another
    // codec than its content type says, free-format MPEG audio). Its bytes are written as they
    // come, as they would be without the search, rather than lose the recording's audio.
    if (held_.size() >= kMaximumSearchedBytes)
        return release(0);
    return {};
}

std::span<const std::uint8_t> AudioFrameAlignment::release(std::size_t from)
{
    released_ = std::move(held_);
    held_ = {};
    searchedUpTo_ = 0;
    stage_ = Stage::passing;
    return std::span<const std::uint8_t>(released_).subspan(from);
}

}  // namespace tovalune
