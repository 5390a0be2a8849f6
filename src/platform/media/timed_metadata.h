#pragma once

// Timed metadata as the streaming player reports it while it plays: groups of items,
// each item a key with a text or a byte value (for instance an ID3 tag or a tag the
// decoder found). Plain values.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovalune::platform {

struct TimedMetadataItem {
    // "<key space>/<key>", e.g. "org.id3/TIT2" or "gst/title".
    std::optional<std::string> identifier;
    // A key shared by all sources, e.g. "title" or "artist".
    std::optional<std::string> commonKey;
    std::optional<std::string> keySpace;
    std::optional<std::string> key;
    // The value as text, when the source offers one.
    std::optional<std::string> stringValue;
    // The value itself: nothing, a text, or raw bytes (e.g. a whole ID3v2 tag).
    std::variant<std::monostate, std::string, std::vector<std::uint8_t>> value;

    friend bool operator==(const TimedMetadataItem&, const TimedMetadataItem&) = default;
};

struct TimedMetadataGroup {
    std::vector<TimedMetadataItem> items;

    friend bool operator==(const TimedMetadataGroup&, const TimedMetadataGroup&) = default;
};

}  // namespace tovalune::platform
