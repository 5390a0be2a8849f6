#include <gtest/gtest.h>

#include <limits>

#include "playback/player/id3_tag.h"
#include "playback/player/id3_test_tags.h"

namespace tovalune {
namespace {

using namespace std::string_view_literals;
using test::Bytes;
using test::bytesOf;
using test::id3Frame;
using test::id3Tag;
using test::utf8Text;

TEST(Id3Tag, NumbersAreReadWithinTheData)
{
    const Bytes data{0x00, 0x00, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(syncsafeInteger(data, 0), 2u * 128 + 1);
    EXPECT_EQ(bigEndianInteger(data, 0), 0x201u);
    EXPECT_EQ(bigEndianInteger(data, 4), 0xFFFFFFFFu);
    // The top bit of each byte is shifted unchanged, as the tag writer sent it.
    EXPECT_EQ(syncsafeInteger(data, 4), 0xFFull << 21 | 0xFFull << 14 | 0xFFull << 7 | 0xFFull);
    // Fewer than four bytes left, or an offset past the end: 0.
    EXPECT_EQ(syncsafeInteger(data, 5), 0u);
    EXPECT_EQ(bigEndianInteger(data, 8), 0u);
    EXPECT_EQ(bigEndianInteger(data, std::numeric_limits<std::uint64_t>::max()), 0u);
    EXPECT_EQ(syncsafeInteger(data, std::numeric_limits<std::uint64_t>::max() - 2), 0u);
}

TEST(Id3Tag, TextEncodings)
{
    const struct {
        const char* name;
        Bytes content;
        std::optional<std::string> text;
    } cases[] = {
        {"latin-1 with a closing NUL", {0, 'C', 'a', 'f', 0xE9, 0}, "Caf\u00E9"},
        {"UTF-16 little-endian BOM", {1, 0xFF, 0xFE, 'H', 0, 'i', 0, 0, 0}, "Hi"},
        {"UTF-16 big-endian BOM", {1, 0xFE, 0xFF, 0, 'H', 0, 'i'}, "Hi"},
        {"UTF-16 surrogate pair", {1, 0xFF, 0xFE, 0x3C, 0xD8, 0xB5, 0xDF}, "\U0001F3B5"},
        {"UTF-16 lone surrogate", {1, 0xFF, 0xFE, 0x3C, 0xD8}, std::nullopt},
        {"UTF-16 odd length", {1, 0xFF, 0xFE, 'H', 0, 'i'}, std::nullopt},
        {"UTF-16 big-endian", {2, 0, 'H', 0, 'i'}, "Hi"},
        {"UTF-8", {3, 0xC3, 0x9C, 'b', 'e', 'r'}, "\u00DCber"},
        {"UTF-8 invalid", {3, 'a', 0xFF}, std::nullopt},
        {"unknown encoding, UTF-8", {7, 0xC3, 0xA9}, "\u00E9"},
        {"unknown encoding, not UTF-8", {7, 'C', 'a', 'f', 0xE9}, "Caf\u00E9"},
        {"NULs inside are removed", {3, 'A', 0, 'B'}, "AB"},
        {"white space only", {3, ' ', '\n', '\t'}, std::nullopt},
        {"trimmed", {3, ' ', 'S', 'o', 'n', 'g', '\r', '\n'}, "Song"},
        {"encoding byte only", {3}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(decodeID3Text(testCase.content), testCase.text) << testCase.name;
}

TEST(Id3Tag, ArtistAndTitleFromTextFrames)
{
    const auto title = id3Frame("TIT2", utf8Text("Song"));
    const auto artist = id3Frame("TPE1", utf8Text("Artist"));
    const auto other = id3Frame("PRIV", bytesOf("com.apple.streaming.transportStreamTimestamp\0\0\0\0\0\0\0\0\0"));
    EXPECT_EQ(parseID3Frames(id3Tag({other, artist, title})), "Artist - Song");
    EXPECT_EQ(parseID3Frames(id3Tag({title})), "Song");
    EXPECT_EQ(parseID3Frames(id3Tag({artist})), std::nullopt);
    EXPECT_EQ(parseID3Frames(id3Tag({id3Frame("TPE1", utf8Text(" ")), title})), "Song");
    // A later frame of the same kind replaces the earlier one, also with nothing.
    EXPECT_EQ(parseID3Frames(id3Tag({title, id3Frame("TIT2", utf8Text("Later"))})), "Later");
    EXPECT_EQ(parseID3Frames(id3Tag({title, id3Frame("TIT2", utf8Text(""))})), std::nullopt);
    // Not a tag.
    EXPECT_EQ(parseID3Frames(bytesOf("ID2\4\0\0\0\0\0\0"sv)), std::nullopt);
    EXPECT_EQ(parseID3Frames(bytesOf("ID3\4\0\0\0\0\0"sv)), std::nullopt);
}

TEST(Id3Tag, FrameSizesFollowTheVersion)
{
    // 300 bytes: big-endian 00 00 01 2C, which read as syncsafe is 172.
    const std::string longTitle(299, 'x');
    const auto frameV3 = id3Frame("TIT2", utf8Text(longTitle), 3);
    EXPECT_EQ(parseID3Frames(id3Tag({frameV3}, 3)), longTitle);
    auto asVersion4 = id3Tag({frameV3}, 3);
    asVersion4[3] = 4;
    EXPECT_EQ(parseID3Frames(asVersion4), std::string(171, 'x'));
    EXPECT_EQ(parseID3Frames(id3Tag({id3Frame("TIT2", utf8Text(longTitle), 4)}, 4)), longTitle);
}

TEST(Id3Tag, MalformedFramesEndTheWalkQuietly)
{
    const auto artist = id3Frame("TPE1", utf8Text("Artist"));
    const auto title = id3Frame("TIT2", utf8Text("Song"));
    // Frames read before the bad one still count.
    EXPECT_EQ(parseID3Frames(id3Tag({title, id3Frame("tpe1", utf8Text("lower")), artist})), "Song");
    EXPECT_EQ(parseID3Frames(id3Tag({id3Frame("tit2", utf8Text("Song"))})), std::nullopt);
    EXPECT_EQ(parseID3Frames(id3Tag({title, id3Frame("TPE1", {}), artist})), "Song");

    // A frame running past the tag's end stops the walk.
    auto cut = id3Tag({artist, title});
    cut.pop_back();
    EXPECT_EQ(parseID3Frames(cut), std::nullopt);

    // The walk ends at the tag size even when more data follows.
    auto shortTag = id3Tag({title});
    const auto trailing = id3Frame("TPE1", utf8Text("Outside"));
    shortTag.insert(shortTag.end(), trailing.begin(), trailing.end());
    EXPECT_EQ(parseID3Frames(shortTag), "Song");
}

TEST(Id3Tag, HugeSizesAreBoundedByTheData)
{
    // Version 3 frame size 0xFFFFFFFF and a tag size of all ones: no read past the data.
    Bytes tag = bytesOf("ID3");
    tag.insert(tag.end(), {3, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    const auto title = id3Frame("TIT2", utf8Text("Song"), 3);
    tag.insert(tag.end(), title.begin(), title.end());
    tag.insert(tag.end(), {'T', 'P', 'E', '1', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 3, 'A'});
    EXPECT_EQ(parseID3Frames(tag), "Song");

    // Syncsafe bytes with their top bits set in a version 4 frame.
    Bytes quirky = bytesOf("ID3");
    quirky.insert(quirky.end(), {4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F});
    quirky.insert(quirky.end(), {'T', 'I', 'T', '2', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 3, 'A'});
    EXPECT_EQ(parseID3Frames(quirky), std::nullopt);
}

}  // namespace
}  // namespace tovalune
