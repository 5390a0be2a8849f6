#pragma once

// The names of a recording's files: the final name (cleaned station name, local start
// time, the first 8 characters of the recording's identifier, extension) and the hidden
// partial name it is written under until it is saved.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovalune {

// User-perceived characters kept of a station name.
inline constexpr std::size_t kMaximumRecordingNameCharacters = 80;
// A Linux file name holds 255 bytes. The partial name adds to the station name
// "." + " — " + date (19) + " — " + code (8) + ".partial" + "." + extension (at most 4):
// 51 bytes, so the cleaned name may take the rest. Cut at a character boundary.
inline constexpr std::size_t kMaximumRecordingNameBytes = 255 - 51;

// The station name as it appears in a file name; "Radio" when nothing usable is left.
std::string cleanedRecordingName(std::string_view stationName);

// `identifier` is the recording's UUID in upper-case text; its first 8 characters are used.
// The date is the start time in the local time zone (TZ).
std::string recordingFileName(std::string_view stationName, std::chrono::system_clock::time_point startedAt,
                              std::string_view identifier, std::string_view fileExtension);

// "." + the final name without its extension + ".partial." + the extension.
std::string partialRecordingFileName(std::string_view finalName, std::string_view fileExtension);

// The final name a partial name of ours stands for; none for any other name.
std::optional<std::string> finalNameOfPartialRecording(std::string_view partialName);

// What a final name of ours tells: the cleaned station name and the start time's text
// ("2026-12-16 13.05.09", which sorts as time does).
struct RecordingNameParts {
    std::string stationName;
    std::string startTime;
};
RecordingNameParts recordingNameParts(std::string_view finalName);

}  // namespace tovalune
