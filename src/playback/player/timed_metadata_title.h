#pragma once

// Picks one usable song title out of a group of timed-metadata items, as HLS stations
// send them: an ID3 tag wins at once, then an ICY-style StreamTitle, then
// "artist - title" from separate items, then the first other text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/timed_metadata.h"

namespace tovalune {

// The title of one group; none when it offers nothing usable.
std::optional<std::string> titleFromTimedMetadata(const std::vector<platform::TimedMetadataItem>& items);

// The item's text (its string value, else its text value, else its bytes as UTF-8 or
// Latin-1), trimmed; none when empty, longer than kMaximumMetadataTextLength
// characters, or a web address.
std::optional<std::string> metadataItemText(const platform::TimedMetadataItem& item);

// The text between "<key>='" (any letter case) and the next apostrophe or the end,
// trimmed; none when the key is not found.
std::optional<std::string> quotedMetadataValue(std::string_view key, std::string_view text);

// The lower-cased identifier, common key, key space and key, those present, in order.
std::vector<std::string> metadataItemKeys(const platform::TimedMetadataItem& item);

// Longer texts are descriptions or junk, not song titles.
inline constexpr std::size_t kMaximumMetadataTextLength = 240;

}  // namespace tovalune
