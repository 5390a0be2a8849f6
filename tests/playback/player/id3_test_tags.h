#pragma once

// Builds ID3v2 tags byte by byte for the tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

inline void appendSyncsafe(Bytes& out, std::uint32_t value)
{
    out.push_back(std::uint8_t(value >> 21 & 0x7F));
    out.push_back(std::uint8_t(value >> 14 & 0x7F));
    out.push_back(std::uint8_t(value >> 7 & 0x7F));
    out.push_back(std::uint8_t(value & 0x7F));
}

inline void appendBigEndian(Bytes& out, std::uint32_t value)
{
    out.push_back(std::uint8_t(value >> 24));
    out.push_back(std::uint8_t(value >> 16));
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

// One frame: identifier, size (syncsafe for version 4), two flag bytes, content.
inline Bytes id3Frame(std::string_view identifier, const Bytes& content, std::uint8_t version = 4)
{
    Bytes frame = bytesOf(identifier);
    if (version == 4)
        appendSyncsafe(frame, std::uint32_t(content.size()));
    else
        appendBigEndian(frame, std::uint32_t(content.size()));
    frame.push_back(0);
    frame.push_back(0);
    frame.insert(frame.end(), content.begin(), content.end());
    return frame;
}

// A text frame's content in UTF-8 (encoding byte 3).
inline Bytes utf8Text(std::string_view text)
{
    Bytes content{3};
    content.insert(content.end(), text.begin(), text.end());
    return content;
}

// A tag of the given version around the frames; the size field counts the frames.
inline Bytes id3Tag(const std::vector<Bytes>& frames, std::uint8_t version = 4)
{
    Bytes body;
    for (const auto& frame : frames)
        body.insert(body.end(), frame.begin(), frame.end());
    Bytes tag = bytesOf("ID3");
    tag.push_back(version);
    tag.push_back(0);
    tag.push_back(0);
    appendSyncsafe(tag, std::uint32_t(body.size()));
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

// A version 4 tag with a title and, when given, an artist.
inline Bytes songTag(std::string_view title, std::string_view artist = {})
{
    std::vector<Bytes> frames;
    if (!artist.empty())
        frames.push_back(id3Frame("TPE1", utf8Text(artist)));
    frames.push_back(id3Frame("TIT2", utf8Text(title)));
    return id3Tag(frames);
}

}  // namespace tovalune::test
