/*
 * Extracts one display title from a group of timed metadata items. An item whose bytes parse as
 * ID3 frames returns at once. Otherwise each item's text is trimmed, and empty text, web addresses
 * and overlong text are dropped. After that, the last quoted StreamTitle wins, then "artist -
 * title" from keyed items, then the first text matching no artist or title key.
 */
#include "playback/player/timed_metadata_title.h"

#include <algorithm>
#include <variant>

#include "playback/player/id3_tag.h"
#include "text/case.h"
#include "text/code_points.h"
#include "text/segments.h"
#include "text/trim.h"
#include "text/ascii_case.h"

namespace tovalune {

namespace {

// Offset of `needle` in `haystack`, ASCII letters compared without regard to case.
std::optional<std::size_t> findIgnoringAsciiCase(std::string_view haystack, std::string_view needle)
{
    // A longer needle cannot match, and an empty needle matches at offset 0.
    if (needle.size() > haystack.size())
        return std::nullopt;
    for (std::size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
        bool equal = true;
        for (std::size_t index = 0; index < needle.size() && equal; ++index)
            equal = text::asciiLowercased(haystack[start + index]) == text::asciiLowercased(needle[index]);
        if (equal)
            return start;
    }
    return std::nullopt;
}

bool startsWithWebScheme(std::string_view text)
{
    for (std::string_view prefix : {std::string_view("http://"), std::string_view("https://")}) {
        if (text.size() >= prefix.size() && findIgnoringAsciiCase(text.substr(0, prefix.size()), prefix) == 0)
            return true;
    }
    return false;
}

std::string bytesAsText(const std::vector<std::uint8_t>& bytes)
{
    // Bytes are used as UTF-8 when valid. Otherwise each byte becomes one code point, so byte 0xE9
    // becomes U+00E9.
    std::string_view candidate(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text::isValidUtf8(candidate))
        return std::string(candidate);
    return text::fromCodePoints(std::u32string(bytes.begin(), bytes.end()));
}

bool anyKeyContains(const std::vector<std::string>& keys, std::initializer_list<std::string_view> fragments)
{
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& key) {
        return std::any_of(fragments.begin(), fragments.end(),
                           [&](std::string_view fragment) { return key.find(fragment) != std::string::npos; });
    });
}

}  // namespace

std::optional<std::string> metadataItemText(const platform::TimedMetadataItem& item)
{
    std::string raw;
    // The order tried is stringValue, then a string value, then bytes; any other value yields no
    // text.
    if (item.stringValue)
        raw = *item.stringValue;
    else if (const auto* text = std::get_if<std::string>(&item.value))
        raw = *text;
    else if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&item.value))
        raw = bytesAsText(*bytes);
    else
        return std::nullopt;

    std::string trimmed = text::trimWhitespaceAndNewlines(raw);
    if (trimmed.empty() || startsWithWebScheme(trimmed))
        return std::nullopt;
    // Cheap first: a text of at most this many bytes has at most as many characters.
    if (trimmed.size() > kMaximumMetadataTextLength && text::graphemes(trimmed).size() > kMaximumMetadataTextLength)
        return std::nullopt;
    return trimmed;
}

std::optional<std::string> quotedMetadataValue(std::string_view key, std::string_view text)
{
    // The key is matched without regard to case, and the value runs to the next quote or to the
    // end. For example, "StreamTitle='A - B';" gives "A - B".
    const std::string marker = std::string(key) + "='";
    const auto found = findIgnoringAsciiCase(text, marker);
    if (!found)
        return std::nullopt;
    std::string_view rest = text.substr(*found + marker.size());
    rest = rest.substr(0, rest.find('\''));
    return text::trimWhitespaceAndNewlines(rest);
}

std::vector<std::string> metadataItemKeys(const platform::TimedMetadataItem& item)
{
    std::vector<std::string> keys;
    // The parts that are present are lowercased, so "TPE1" matches the "tpe1" fragment below.
    for (const auto* part : {&item.identifier, &item.commonKey, &item.keySpace, &item.key}) {
        if (*part)
            keys.push_back(text::lowercased(**part));
    }
    return keys;
}

std::optional<std::string> titleFromTimedMetadata(const std::vector<platform::TimedMetadataItem>& items)
{
    std::optional<std::string> streamTitle;
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> fallback;

    for (const auto& item : items) {
        // An item with parsable ID3 frames wins even over a StreamTitle found in an earlier item.
        if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&item.value)) {
            if (auto tagged = parseID3Frames(*bytes))
                return tagged;
        }
        auto text = metadataItemText(item);
        if (!text)
            continue;
        // An empty quoted value falls through to key matching.
        if (auto quoted = quotedMetadataValue("StreamTitle", *text); quoted && !quoted->empty()) {
            streamTitle = std::move(*quoted);
            continue;
        }
        const auto keys = metadataItemKeys(item);
        // Artist keys are checked first, so an item whose keys contain both artist and title
        // counts as the artist. Later items overwrite earlier ones in each slot.
        if (anyKeyContains(keys, {"artist", "tpe1"})) {
            artist = std::move(*text);
        } else if (anyKeyContains(keys, {"title", "tit2", "song"})) {
            title = std::move(*text);
        } else if (!fallback) {
            fallback = std::move(*text);
        }
    }

    if (streamTitle)
        return streamTitle;
    if (!title)
        return fallback;
    // Artist "A" with title "T" gives "A - T", and an empty artist gives "T". An artist without
    // any title is never used; the fallback is returned instead.
    if (artist && !artist->empty())
        return *artist + " - " + *title;
    return title;
}

}  // namespace tovalune
