#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tovalune {

// The Ogg codecs that are recognised and recorded.
enum class OggStreamCodec { opus, vorbis };

// Vorbis header packet types.
namespace vorbis_header {
inline constexpr std::uint8_t identification = 1;
inline constexpr std::uint8_t comment = 3;
inline constexpr std::uint8_t setup = 5;
}  // namespace vorbis_header

// The codec named by the first packet of a logical stream; none for other codecs and for
// any packet that is not an identification header.
std::optional<OggStreamCodec> detectOggCodec(std::span<const std::uint8_t> packet);

// True for a Vorbis header packet of the given type.
bool isVorbisHeader(std::span<const std::uint8_t> packet, std::uint8_t headerType);

// True when the packet begins with "OpusHead" / "OpusTags".
bool isOpusIdentificationHeader(std::span<const std::uint8_t> packet);
bool isOpusCommentHeader(std::span<const std::uint8_t> packet);

// Header packets a stream of the codec begins with: 2 for Opus, 3 for Vorbis.
std::size_t oggHeaderPacketCount(OggStreamCodec codec);

}  // namespace tovalune
