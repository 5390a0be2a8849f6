#pragma once

// Why a recognition session reported no match, when it knows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovalune::platform {

// Errors of this layer's own making.
inline constexpr std::string_view kRecognitionServiceErrorDomain = "io.quorvane.Sorrelkin.RecognitionService";
// No recognition service can be reached from this system; nothing will ever match.
inline constexpr std::int64_t kRecognitionUnavailableCode = 1;

struct RecognitionError {
    std::string domain;
    std::int64_t code = 0;
    std::string localizedDescription;
    // What the user could do about it, when the service says.
    std::optional<std::string> recoverySuggestion;
    // The service's own technical text, when it gives one.
    std::optional<std::string> debugDescription;

    // The most useful text: the recovery suggestion, else the debug description, else the
    // localized description.
    const std::string& message() const;

    bool isUnavailable() const {
        return domain == kRecognitionServiceErrorDomain && code == kRecognitionUnavailableCode;
    }

    static RecognitionError unavailable();

    friend bool operator==(const RecognitionError&, const RecognitionError&) = default;
};

}  // namespace tovalune::platform
