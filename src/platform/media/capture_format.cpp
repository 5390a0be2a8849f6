/*
 * Converts between capture formats and extensions through one table, searched linearly in both
 * directions.
 */
#include "platform/media/capture_format.h"

#include <array>
#include <utility>

namespace tovalune::platform {
namespace {

// Each format appears once, so each lookup has at most one answer.
constexpr std::array<std::pair<CaptureFormat, std::string_view>, 6> kExtensions = {{
    {CaptureFormat::mp3, "mp3"},
    {CaptureFormat::aac, "aac"},
    {CaptureFormat::ts, "ts"},
    {CaptureFormat::mp4, "mp4"},
    {CaptureFormat::opus, "opus"},
    {CaptureFormat::ogg, "ogg"},
}};

}  // namespace

std::optional<CaptureFormat> captureFormatForExtension(std::string_view extension) {
    for (const auto& [format, name] : kExtensions) {
        // The comparison is exact and case-sensitive, so "MP3" gives none.
        if (name == extension) {
            return format;
        }
    }
    return std::nullopt;
}

std::string_view fileExtension(CaptureFormat format) {
    for (const auto& [candidate, name] : kExtensions) {
        if (candidate == format) {
            return name;
        }
    }
    // A format missing from the table gets an empty extension.
    return {};
}

}  // namespace tovalune::platform
