/*
 * Builds a recording's final file name from the cleaned station name, the local start time and the
 * first eight identifier characters, joined by " — " and followed by the extension. It derives the
 * hidden partial name from the final name and parses both back. The station name is cleaned in a
 * fixed order: control characters and separators are replaced, edge dots and spaces trimmed, inner
 * whitespace collapsed, then the name is cut to 80 characters and 204 bytes.
 * finalNameOfPartialRecording accepts only names with exactly this layout, while
 * recordingNameParts trusts its input and splits by a fixed tail length.
 */
#include "recording/recording_file_name.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "text/code_points.h"
#include "text/control_characters.h"
#include "text/regex.h"
#include "text/segments.h"

namespace tovalune {

namespace {

// A space, U+2014 and a space: 5 bytes in UTF-8, the width the tail lengths below count with.
constexpr std::string_view kSeparator = " \u2014 ";
constexpr std::string_view kFallbackName = "Radio";
constexpr std::size_t kIdentifierCharacters = 8;

// Control characters become spaces so collapseWhitespace merges them with their neighbours; '/'
// cannot appear in a Linux file name and turns into '-', as ':' does.
std::string replaceControlAndSeparators(std::string_view name)
{
    std::u32string codePoints = text::toCodePoints(name);
    for (char32_t& c : codePoints) {
        if (text::isControlCharacter(c))
            c = U' ';
        else if (c == U'/' || c == U':')
            c = U'-';
    }
    return text::fromCodePoints(codePoints);
}

// Works on code points so a multi-byte character is never split; a leading dot would otherwise
// make the final name hidden.
std::string trimSpacesAndDots(std::string_view name)
{
    const std::u32string codePoints = text::toCodePoints(name);
    const auto trimmed = [](char32_t c) { return c == U'.' || text::isWhitespaceOrNewline(c); };
    std::size_t begin = 0;
    std::size_t end = codePoints.size();
    while (begin < end && trimmed(codePoints[begin]))
        ++begin;
    while (end > begin && trimmed(codePoints[end - 1]))
        --end;
    return text::fromCodePoints(std::u32string_view(codePoints).substr(begin, end - begin));
}

std::string collapseWhitespace(std::string_view name)
{
    static const text::Regex whitespaceRun = *text::Regex::compile("\\s+");
    return whitespaceRun.replaceAll(name, " ");
}

// Counts graphemes so a character built from several code points stays whole, and stops before the
// first one that would pass 80 characters or 204 bytes; a name of 100 letters keeps 80.
std::string firstCharacters(std::string_view name)
{
    std::string result;
    std::size_t count = 0;
    for (const std::string& character : text::graphemes(name)) {
        if (count == kMaximumRecordingNameCharacters ||
            result.size() + character.size() > kMaximumRecordingNameBytes)
            break;
        result += character;
        ++count;
    }
    return result;
}

// If localtime_r fails, the zeroed fields still print in the 19-character layout (year 1900), so
// the name keeps its shape.
std::string localDateText(std::chrono::system_clock::time_point moment)
{
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(moment));
    std::tm parts{};
    if (localtime_r(&seconds, &parts) == nullptr)
        parts = std::tm{};
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%04d-%02d-%02d %02d.%02d.%02d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return buffer.data();
}

}  // namespace

std::string cleanedRecordingName(std::string_view stationName)
{
    // The cut can leave nothing too: a first character longer than the byte limit.
    std::string name = firstCharacters(collapseWhitespace(trimSpacesAndDots(replaceControlAndSeparators(stationName))));
    if (name.empty())
        name = kFallbackName;
    return name;
}

// Example: "Jazz/FM" with identifier "0A1B2C3D-…" and "mp3" gives "Jazz-FM — YYYY-MM-DD hh.mm.ss —
// 0A1B2C3D.mp3"; an identifier shorter than 8 characters is used whole.
std::string recordingFileName(std::string_view stationName, std::chrono::system_clock::time_point startedAt,
                              std::string_view identifier, std::string_view fileExtension)
{
    std::string name = cleanedRecordingName(stationName);
    name += kSeparator;
    name += localDateText(startedAt);
    name += kSeparator;
    name += identifier.substr(0, kIdentifierCharacters);
    name += '.';
    name += fileExtension;
    return name;
}

// ("A.mp3", "mp3") gives ".A.partial.mp3"; ("A.mp3", "aac") keeps the whole name and gives
// ".A.mp3.partial.aac", because the suffix is removed only when it matches.
std::string partialRecordingFileName(std::string_view finalName, std::string_view fileExtension)
{
    std::string_view stem = finalName;
    if (stem.size() > fileExtension.size() + 1 && stem.ends_with(fileExtension) &&
        stem[stem.size() - fileExtension.size() - 1] == '.')
        stem.remove_suffix(fileExtension.size() + 1);
    std::string name = ".";
    name += stem;
    name += ".partial.";
    name += fileExtension;
    return name;
}

namespace {

constexpr std::string_view kPartialMarker = ".partial.";
constexpr std::array<std::string_view, 6> kRecordingExtensions{"mp3", "aac", "ts", "mp4", "opus", "ogg"};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isUpperHex(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'F');
}

// "2024-03-05 07.08.09": digits where the date text has them, its punctuation elsewhere.
bool isDateText(std::string_view text)
{
    constexpr std::string_view pattern = "0000-00-00 00.00.00";
    if (text.size() != pattern.size())
        return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (pattern[index] == '0' ? !isDigit(text[index]) : text[index] != pattern[index])
            return false;
    }
    return true;
}

}  // namespace

// rfind takes the last marker so a station name containing ".partial." still parses. The tail is 5
// + 19 + 5 + 8 = 37 bytes and the stem must be longer, so an empty station name is refused. The
// code must be 0-9 or A-F only, and the result is the stem plus "." plus the extension.
std::optional<std::string> finalNameOfPartialRecording(std::string_view partialName)
{
    if (!partialName.starts_with('.'))
        return std::nullopt;
    const std::size_t marker = partialName.rfind(kPartialMarker);
    if (marker == std::string_view::npos)
        return std::nullopt;
    const std::string_view extension = partialName.substr(marker + kPartialMarker.size());
    if (std::find(kRecordingExtensions.begin(), kRecordingExtensions.end(), extension) == kRecordingExtensions.end())
        return std::nullopt;
    const std::string_view stem = partialName.substr(1, marker - 1);
    // name — date — code
    const std::size_t tail = kSeparator.size() + 19 + kSeparator.size() + kIdentifierCharacters;
    if (stem.size() <= tail)
        return std::nullopt;
    const std::string_view name = stem.substr(0, stem.size() - tail);
    std::string_view rest = stem.substr(name.size());
    if (!rest.starts_with(kSeparator) || !isDateText(rest.substr(kSeparator.size(), 19)))
        return std::nullopt;
    rest.remove_prefix(kSeparator.size() + 19);
    if (!rest.starts_with(kSeparator))
        return std::nullopt;
    rest.remove_prefix(kSeparator.size());
    if (!std::all_of(rest.begin(), rest.end(), isUpperHex))
        return std::nullopt;
    std::string finalName(stem);
    finalName += '.';
    finalName += extension;
    return finalName;
}

// No checks are made: the stem ends at the last dot, and a stem of 37 bytes or less yields only a
// station name with an empty startTime.
RecordingNameParts recordingNameParts(std::string_view finalName)
{
    const std::string_view stem = finalName.substr(0, finalName.rfind('.'));
    const std::size_t tail = kSeparator.size() + 19 + kSeparator.size() + kIdentifierCharacters;
    if (stem.size() <= tail)
        return RecordingNameParts{.stationName = std::string(stem)};
    return RecordingNameParts{.stationName = std::string(stem.substr(0, stem.size() - tail)),
                              .startTime = std::string(stem.substr(stem.size() - tail + kSeparator.size(), 19))};
}

}  // namespace tovalune
