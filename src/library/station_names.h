#pragma once

// Loose comparisons of station names and titles, shared by the player, the now-playing
// resolver and the menu. Letters and numbers are judged per user-perceived character
// by its first code point (letters: Unicode Alphabetic; numbers: any numeric type).

#include <string>
#include <string_view>

namespace tovalune {

// True when no character is a letter or a number; true for empty text.
bool lacksLetterOrNumber(std::string_view text);

// The text lower-cased and composed (NFC), keeping only its letters and numbers, in order.
std::string stationNameKey(std::string_view name);

// Whether `title` only names the station `stationName`: false when either key is empty;
// true when the keys are equal, or when the title's key begins with the name's and the
// title itself does not contain " - ". Not symmetric.
bool stationNamesMatch(std::string_view title, std::string_view stationName);

}  // namespace tovalune
