#pragma once

#include <string_view>
#include <utility>
#include <variant>

#include "playback/ogg/ogg_bytes.h"

namespace tovalune {

// Why starting or stopping an Ogg recording output did not give bytes.
enum class OggRemuxError { alreadyRecording, notRecording, headersUnavailable, noCompleteAudio };

// The user-facing description of the error.
std::string_view describe(OggRemuxError error);

// The bytes of a started or stopped output, or why there are none.
class OggRemuxResult {
public:
    OggRemuxResult(OggBytes bytes) : value_(std::move(bytes)) {}
    OggRemuxResult(OggRemuxError error) : value_(error) {}

    bool ok() const { return std::holds_alternative<OggBytes>(value_); }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const OggBytes& bytes() const { return std::get<OggBytes>(value_); }
    // Only when not ok().
    OggRemuxError error() const { return std::get<OggRemuxError>(value_); }

private:
    std::variant<OggBytes, OggRemuxError> value_;
};

// Texts of the failures that end an output during OggBroadcastRemuxer::process.
namespace ogg_remux_failure {
inline constexpr std::string_view damagedPage = "Recording stopped because the Ogg stream contained a damaged page";
inline constexpr std::string_view invalidPageLayout = "Recording stopped because the Ogg page layout was invalid";
inline constexpr std::string_view packetTooLarge = "Recording stopped because an Ogg packet was unexpectedly large";
inline constexpr std::string_view codecConfigurationChanged =
    "Recording stopped because the Ogg codec configuration changed";
inline constexpr std::string_view pageNotFinalized = "Recording stopped because an Ogg page could not be finalized";
}  // namespace ogg_remux_failure

}  // namespace tovalune
