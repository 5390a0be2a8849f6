#pragma once

// The song in an ID3v2 tag, as HLS stations carry it in their timed metadata: the
// title (TIT2) and the artist (TPE1). Every read is bounded by the data; sizes are
// 32-bit numbers and offsets are computed in 64 bits, so no tag can make a read run
// past its bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tovalune {

using Id3Bytes = std::span<const std::uint8_t>;

// The bytes at `offset` as a syncsafe number: b0 << 21 | b1 << 14 | b2 << 7 | b3, each
// byte shifted unchanged (a set top bit is kept). 0 when fewer than four bytes are left.
std::uint64_t syncsafeInteger(Id3Bytes data, std::uint64_t offset);
// The bytes at `offset` as a big-endian 32-bit number; 0 when fewer than four are left.
std::uint64_t bigEndianInteger(Id3Bytes data, std::uint64_t offset);

// A text frame's content (encoding byte, then text) as UTF-8 without NULs and without
// surrounding white space; none when empty or undecodable.
std::optional<std::string> decodeID3Text(Id3Bytes content);

// "Artist - Title", or the title alone, from a tag that starts at the first byte;
// none without the "ID3" header or without a title. The frame walk ends quietly at the
// first malformed frame; frames read before it count.
std::optional<std::string> parseID3Frames(Id3Bytes data);

}  // namespace tovalune
