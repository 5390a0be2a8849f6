#pragma once

// Sends one Standard Recognition request to AudD and waits for the answer: a multipart
// form POST with the token, the encoded clip and the metadata blocks wanted, over Qt Network
// with a local event loop on the calling thread (a worker thread; a QCoreApplication must
// exist). TLS peers are verified; redirects are not followed, so the form (token included)
// goes to the configured address only.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/recognition/audd_configuration.h"
#include "platform/recognition/pcm_clip_encoder.h"

class QNetworkReply;

namespace tovalune::platform {

// The service answers in well under two seconds; far longer means it or the path is stuck,
// and the next batch is better sent than this one waited for.
inline constexpr std::chrono::seconds kAudDRequestTimeout{20};
// Answers are a few kilobytes; this much is no answer of the service.
inline constexpr std::size_t kMaxAudDAnswerBytes = 1'000'000;
// Only the blocks the mapping reads: each block asked for adds latency at the service.
inline constexpr std::string_view kAudDReturnBlocks = "apple_music,spotify";

struct AudDHttpOptions {
    std::chrono::milliseconds timeout = kAudDRequestTimeout;
    // Extra certificate authorities to trust besides the system's, for tests that run their
    // own; the program itself never sets any.
    std::vector<std::filesystem::path> extraTrustedCertificates;
};

struct AudDHttpAnswer {
    int httpStatus = 0;
    std::string body;
};

struct AudDHttpFailure {
    // For the log and the session's error; never holds the token.
    std::string description;
    // No answer came within the time-out.
    bool timedOut = false;
};

using AudDHttpResult = std::variant<AudDHttpAnswer, AudDHttpFailure>;

class AudDHttpClient {
public:
    explicit AudDHttpClient(AudDHttpOptions options);

    // Blocks until the answer, a failure, the time-out or abort().
    AudDHttpResult post(const AudDConfiguration& configuration, const EncodedClip& clip);

    // Ends a post running on another thread, and every later one, with a failure.
    void abort();

private:
    AudDHttpOptions options_;
    std::mutex mutex_;
    bool aborted_ = false;
    QNetworkReply* running_ = nullptr;
};

}  // namespace tovalune::platform
