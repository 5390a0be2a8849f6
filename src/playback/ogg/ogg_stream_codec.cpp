/*
 * Recognises Opus and Vorbis header packets by their leading magic bytes and gives how many header
 * packets each codec begins with; detectOggCodec tries Opus first and then a Vorbis identification
 * header.
 */
#include "playback/ogg/ogg_stream_codec.h"

#include <algorithm>
#include <string_view>

namespace tovalune {
namespace {

constexpr std::string_view opusHeadMagic = "OpusHead";
constexpr std::string_view opusTagsMagic = "OpusTags";
constexpr std::string_view vorbisMagic = "vorbis";

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

std::optional<OggStreamCodec> detectOggCodec(std::span<const std::uint8_t> packet) {
    if (isOpusIdentificationHeader(packet)) {
        return OggStreamCodec::opus;
    }
    if (isVorbisHeader(packet, vorbis_header::identification)) {
        return OggStreamCodec::vorbis;
    }
    return std::nullopt;
}

bool isVorbisHeader(std::span<const std::uint8_t> packet, std::uint8_t headerType) {
    // A Vorbis header is a type byte followed by "vorbis", so it needs at least seven bytes; the
    // type byte tells identification, comment and setup apart.
    return packet.size() >= 1 + vorbisMagic.size() && packet[0] == headerType &&
           startsWith(packet.subspan(1), vorbisMagic);
}

bool isOpusIdentificationHeader(std::span<const std::uint8_t> packet) {
    return startsWith(packet, opusHeadMagic);
}

bool isOpusCommentHeader(std::span<const std::uint8_t> packet) {
    return startsWith(packet, opusTagsMagic);
}

std::size_t oggHeaderPacketCount(OggStreamCodec codec) {
    // Opus has identification and comment headers; Vorbis adds a setup header.
    return codec == OggStreamCodec::opus ? 2 : 3;
}

}  // namespace tovalune
