/*
 * Tests for choosing a display title from timed metadata items, and for the helpers behind that
 * choice: metadataItemText reads one item's text, quotedMetadataValue pulls one key='value' field,
 * and metadataItemKeys lists an item's keys. Two builders make the items. One makes text values
 * with an optional common key and identifier. The other makes byte values under the identifier
 * id3/PRIV. The table test hands whole item lists to titleFromTimedMetadata and tags each failed
 * expectation with the case's description.
 */
#include <gtest/gtest.h>

#include "playback/player/id3_test_tags.h"
#include "playback/player/timed_metadata_title.h"

namespace tovalune {
namespace {

using platform::TimedMetadataItem;

// With no common key or identifier, an item carries meaning only through its text, for example a
// StreamTitle= field, or else it serves as plain fallback text.
TimedMetadataItem textItem(std::string text, std::optional<std::string> commonKey = {},
                           std::optional<std::string> identifier = {})
{
    TimedMetadataItem item;
    item.commonKey = std::move(commonKey);
    item.identifier = std::move(identifier);
    item.value = std::move(text);
    return item;
}

// Every byte item gets the identifier id3/PRIV; the tests put either a whole ID3 tag or raw text
// bytes in it.
TimedMetadataItem dataItem(std::vector<std::uint8_t> bytes)
{
    TimedMetadataItem item;
    item.identifier = "id3/PRIV";
    item.value = std::move(bytes);
    return item;
}

// Items appear in arrival order, and order matters. An ID3 tag ends the search, a later stream
// title replaces an earlier one, a blank stream title replaces nothing, and the first fallback
// text beats later ones. Title and artist are joined as "Artist - Song", and URL-like text counts
// as no title.
TEST(TimedMetadataTitle, TitleSelection)
{
    const struct {
        const char* name;
        std::vector<TimedMetadataItem> items;
        std::optional<std::string> title;
    } cases[] = {
        {"an ID3 tag wins at once over earlier texts",
         {textItem("StreamTitle='Other';"), textItem("Ignored", "title"), dataItem(test::songTag("Song", "Artist"))},
         "Artist - Song"},
        {"an ID3 tag with the title only", {dataItem(test::songTag("Song"))}, "Song"},
        {"a stream title wins over title and artist items",
         {textItem("A Title", "title"), textItem("StreamTitle='Artist - Song';StreamUrl=''"),
          textItem("An Artist", "artist")},
         "Artist - Song"},
        {"a later stream title replaces an earlier one",
         {textItem("StreamTitle='First'"), textItem("streamtitle='Second"), textItem("StreamTitle='  '")}, "Second"},
        {"title and artist items", {textItem("Song", "title"), textItem("Artist", "artist")}, "Artist - Song"},
        {"the artist alone is never the result", {textItem("Artist", "artist")}, std::nullopt},
        {"the artist alone leaves the fallback",
         {textItem("Artist", "artist"), textItem("Some Text", "comment")},
         "Some Text"},
        {"the first fallback counts", {textItem("First", "comment"), textItem("Second")}, "First"},
        {"a title without an artist", {textItem("Song", std::nullopt, "id3/TIT2")}, "Song"},
        {"keys naming a song", {textItem("Song", std::nullopt, "icy/song")}, "Song"},
        {"an item naming artist and title is the artist",
         {textItem("Artist", "title", "id3/TPE1"), textItem("Song", "title")},
         "Artist - Song"},
        {"an empty artist is left out", {textItem("Song", "title"), textItem(" ", "artist")}, "Song"},
        {"web addresses are ignored", {textItem("HTTP://example.com/song", "title")}, std::nullopt},
        {"https in any case is ignored", {textItem("hTTpS://example.com", "title")}, std::nullopt},
        {"http without :// is text", {textItem("httpster", "title")}, "httpster"},
        {"no items", {}, std::nullopt},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(titleFromTimedMetadata(testCase.items), testCase.title) << testCase.name;
}

TEST(TimedMetadataTitle, TagWithoutTitleFallsBackToTheItemText)
{
    // The artist-only tag gives nothing from its frames; the item is then read as text,
    // here from its string value.
    auto item = dataItem(test::id3Tag({test::id3Frame("TPE1", test::utf8Text("Artist"))}));
    // A byte item whose tag yields no title is read like any other item, so the text comes from
    // stringValue rather than from the bytes.
    item.stringValue = "From the string value";
    EXPECT_EQ(titleFromTimedMetadata({item}), "From the string value");
}

TEST(TimedMetadataTitle, ItemTextRules)
{
    // 240 characters is the longest text accepted; one more gives no text at all.
    EXPECT_EQ(metadataItemText(textItem(std::string(240, 'a'))), std::string(240, 'a'));
    EXPECT_EQ(metadataItemText(textItem(std::string(241, 'a'))), std::nullopt);
    // Characters, not bytes: 240 two-byte letters pass.
    std::string umlauts;
    for (int index = 0; index < 240; ++index)
        umlauts += "\u00E4";
    EXPECT_EQ(metadataItemText(textItem(umlauts)), umlauts);
    // Spaces, tabs and newlines are trimmed from both ends, so text that is only whitespace gives
    // nothing.
    EXPECT_EQ(metadataItemText(textItem("  \n Song \t")), "Song");
    EXPECT_EQ(metadataItemText(textItem(" \n ")), std::nullopt);

    TimedMetadataItem both = textItem("from value");
    both.stringValue = "from string value";
    // When both are set, stringValue is read in preference to value.
    EXPECT_EQ(metadataItemText(both), "from string value");
    // The first byte list is not valid UTF-8, so it is read as Latin-1 and 0xE9 becomes é. The
    // second is valid UTF-8 for the same letter and is kept as it is.
    EXPECT_EQ(metadataItemText(dataItem({'C', 'a', 'f', 0xE9})), "Caf\u00E9");
    EXPECT_EQ(metadataItemText(dataItem({0xC3, 0xA9})), "\u00E9");
    // An item with no value at all gives no text.
    EXPECT_EQ(metadataItemText(TimedMetadataItem{}), std::nullopt);
}

TEST(TimedMetadataTitle, QuotedValues)
{
    // The value runs to the closing quote, so the later StreamUrl field is not included.
    EXPECT_EQ(quotedMetadataValue("StreamTitle", "StreamTitle='Artist - Song';StreamUrl='';"), "Artist - Song");
    // The key matches in any letter case, and an unclosed value takes the rest of the text,
    // trimmed.
    EXPECT_EQ(quotedMetadataValue("StreamTitle", "STREAMTITLE=' Open to the end "), "Open to the end");
    // Empty quotes give an empty string rather than no value; double quotes or a different key
    // give no value.
    EXPECT_EQ(quotedMetadataValue("StreamTitle", "StreamTitle=''"), "");
    EXPECT_EQ(quotedMetadataValue("StreamTitle", "StreamTitle=\"Song\""), std::nullopt);
    EXPECT_EQ(quotedMetadataValue("StreamTitle", "Title='Song'"), std::nullopt);
}

TEST(TimedMetadataTitle, KeysAreLowerCasedInOrder)
{
    TimedMetadataItem item;
    item.identifier = "ID3/TIT2";
    item.keySpace = "Org.ID3";
    item.key = "TIT2";
    // The keys come out in the order identifier, keySpace, key, each one lower-cased.
    EXPECT_EQ(metadataItemKeys(item), (std::vector<std::string>{"id3/tit2", "org.id3", "tit2"}));
}

}  // namespace
}  // namespace tovalune
