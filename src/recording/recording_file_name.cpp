#include "recording/recording_file_name.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "text/code_points.h"
#include "text/control_characters.h"
#include "text/regex.h"
#include "text/segments.h"

namespace tovalune {

namespace {

constexpr std::string_view kSeparator = " \u2014 ";
constexpr std::string_view kFallbackName = "Radio";
constexpr std::size_t kIdentifierCharacters = 8;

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

}  // namespace tovalune
