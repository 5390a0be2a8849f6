/*
 * Picks the most useful error text, and builds this layer's own unavailable error, whose domain
 * and code are exactly what isUnavailable() checks.
 */
#include "platform/recognition/recognition_error.h"

namespace tovalune::platform {

const std::string& RecognitionError::message() const {
    if (recoverySuggestion) {
        return *recoverySuggestion;
    }
    if (debugDescription) {
        return *debugDescription;
    }
    return localizedDescription;
}

// Both optional texts are left empty, so message() returns the localized description for this
// error.
RecognitionError RecognitionError::unavailable() {
    return RecognitionError{
        .domain = std::string(kRecognitionServiceErrorDomain),
        .code = kRecognitionUnavailableCode,
        .localizedDescription = "No music recognition service is available on this system",
        .recoverySuggestion = std::nullopt,
        .debugDescription = std::nullopt,
    };
}

}  // namespace tovalune::platform
