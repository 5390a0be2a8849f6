/*
 * Reads the song from ID3v2 tag bytes. parseID3Frames checks the "ID3" header and walks the frames
 * inside the tag's syncsafe size, clipped to the bytes present. Frame sizes are syncsafe for
 * version 4 and plain big-endian otherwise. The contents of TIT2 and TPE1 go to decodeID3Text,
 * which picks a decoder by the leading encoding byte and then strips NULs and surrounding white
 * space.
 */
#include "playback/player/id3_tag.h"

#include <algorithm>
#include <string_view>

#include "text/code_points.h"
#include "text/trim.h"

namespace tovalune {

namespace {

constexpr std::size_t kTagHeaderSize = 10;
constexpr std::size_t kFrameHeaderSize = 10;
constexpr std::size_t kFrameIdentifierSize = 4;
// Frame sizes of version 4 tags are syncsafe; older versions write plain numbers.
constexpr std::uint8_t kSyncsafeFrameSizeVersion = 4;

enum class Id3TextEncoding : std::uint8_t { latin1 = 0, utf16WithBom = 1, utf16BigEndian = 2, utf8 = 3 };

// Latin-1 bytes are exactly the code points U+0000 to U+00FF, so each byte becomes one code point.
std::string latin1ToUtf8(Id3Bytes bytes)
{
    std::u32string codePoints(bytes.begin(), bytes.end());
    return text::fromCodePoints(codePoints);
}

// Invalid UTF-8 is rejected, not repaired, so the unknown-encoding branch can fall back to
// Latin-1.
std::optional<std::string> strictUtf8(Id3Bytes bytes)
{
    std::string_view candidate(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text::isValidUtf8(candidate))
        return std::nullopt;
    return std::string(candidate);
}

// UTF-16 in the given byte order; none for an odd length or a broken surrogate pair.
std::optional<std::string> utf16ToUtf8(Id3Bytes bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::u32string codePoints;
    codePoints.reserve(bytes.size() / 2);
    auto unitAt = [&](std::size_t index) -> char32_t {
        const std::uint8_t first = bytes[index];
        const std::uint8_t second = bytes[index + 1];
        // Example: bytes 00 41 give U+0041 big-endian and U+4100 little-endian.
        return bigEndian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
    };
    for (std::size_t index = 0; index < bytes.size(); index += 2) {
        const char32_t unit = unitAt(index);
        // A high surrogate must be followed by a low one: D83D then DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // Fewer than four bytes left means no low unit follows.
            if (index + 3 >= bytes.size())
                return std::nullopt;
            const char32_t low = unitAt(index + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            codePoints.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            // Together with the loop's own step this skips both units of the pair.
            index += 2;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        } else {
            codePoints.push_back(unit);
        }
    }
    return text::fromCodePoints(codePoints);
}

// Honours a leading byte-order mark; without one the text is taken as big-endian.
std::optional<std::string> utf16WithBomToUtf8(Id3Bytes bytes)
{
    // The byte-order mark is stripped before decoding: FF FE selects little-endian, FE FF
    // big-endian.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return utf16ToUtf8(bytes.subspan(2), false);
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return utf16ToUtf8(bytes.subspan(2), true);
    return utf16ToUtf8(bytes, true);
}

// Four capital letters or digits.
bool isFrameIdentifier(std::string_view identifier)
{
    // Padding zeros fail this test, which is how the frame walk stops at the end of the frames.
    return identifier.size() == kFrameIdentifierSize &&
           std::all_of(identifier.begin(), identifier.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

}  // namespace

std::uint64_t syncsafeInteger(Id3Bytes data, std::uint64_t offset)
{
    // Checked as a subtraction after offset ≤ size, so neither offset + 4 nor the difference can
    // wrap.
    if (offset > data.size() || data.size() - offset < 4)
        return 0;
    return std::uint64_t{data[offset]} << 21 | std::uint64_t{data[offset + 1]} << 14 |
           std::uint64_t{data[offset + 2]} << 7 | std::uint64_t{data[offset + 3]};
}

std::uint64_t bigEndianInteger(Id3Bytes data, std::uint64_t offset)
{
    if (offset > data.size() || data.size() - offset < 4)
        return 0;
    return std::uint64_t{data[offset]} << 24 | std::uint64_t{data[offset + 1]} << 16 |
           std::uint64_t{data[offset + 2]} << 8 | std::uint64_t{data[offset + 3]};
}

std::optional<std::string> decodeID3Text(Id3Bytes content)
{
    if (content.empty())
        return std::nullopt;
    const Id3Bytes textBytes = content.subspan(1);
    std::optional<std::string> decoded;
    // Any byte converts to the enum, whose underlying type is one byte; values 4 to 255 reach the
    // default branch.
    switch (static_cast<Id3TextEncoding>(content[0])) {
    case Id3TextEncoding::latin1:
        decoded = latin1ToUtf8(textBytes);
        break;
    case Id3TextEncoding::utf16WithBom:
        decoded = utf16WithBomToUtf8(textBytes);
        break;
    case Id3TextEncoding::utf16BigEndian:
        decoded = utf16ToUtf8(textBytes, true);
        break;
    case Id3TextEncoding::utf8:
        decoded = strictUtf8(textBytes);
        break;
    // Unknown encoding: the text is kept as UTF-8 when valid, else read as Latin-1, which always
    // decodes.
    default:
        decoded = strictUtf8(textBytes);
        if (!decoded)
            decoded = latin1ToUtf8(textBytes);
        break;
    }
    if (!decoded)
        return std::nullopt;
    // Embedded NULs are removed, not treated as ends: "A\0B" becomes "AB".
    std::erase(*decoded, '\0');
    std::string trimmed = text::trimWhitespaceAndNewlines(*decoded);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

std::optional<std::string> parseID3Frames(Id3Bytes data)
{
    if (data.size() < kTagHeaderSize || data[0] != 'I' || data[1] != 'D' || data[2] != '3')
        return std::nullopt;
    const std::uint8_t majorVersion = data[3];
    const std::uint64_t tagSize = syncsafeInteger(data, 6);
    // A tag claiming more bytes than were received is read only as far as the data goes.
    const std::uint64_t end = std::min<std::uint64_t>(kTagHeaderSize + tagSize, data.size());

    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::uint64_t offset = kTagHeaderSize;
    while (offset + kFrameHeaderSize <= end) {
        const std::string_view identifier(reinterpret_cast<const char*>(data.data() + offset), kFrameIdentifierSize);
        if (!isFrameIdentifier(identifier))
            break;
        const std::uint64_t size = majorVersion == kSyncsafeFrameSizeVersion ? syncsafeInteger(data, offset + 4)
                                                                             : bigEndianInteger(data, offset + 4);
        const std::uint64_t contentStart = offset + kFrameHeaderSize;
        // contentStart is at most end here, because the loop requires offset + 10 ≤ end, so end -
        // contentStart cannot wrap; a zero size also ends the walk.
        if (size == 0 || size > end - contentStart)
            break;
        const Id3Bytes content = data.subspan(contentStart, size);
        // A later frame with the same identifier replaces the earlier result, even with none when
        // it fails to decode.
        if (identifier == "TIT2")
            title = decodeID3Text(content);
        else if (identifier == "TPE1")
            artist = decodeID3Text(content);
        offset = contentStart + size;
    }
    if (!title)
        return std::nullopt;
    if (artist && !artist->empty())
        return *artist + " - " + *title;
    return title;
}

}  // namespace tovalune
