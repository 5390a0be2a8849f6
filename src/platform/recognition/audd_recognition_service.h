#pragma once

// Song recognition through the AudD music recognition service, for users who gave Tovalune
// an AudD API token. A session collects the PCM of each batch it is fed, encodes it (Ogg Opus)
// and sends it as one Standard Recognition request; every request ends in exactly one report,
// a match or a no-match, delivered on the factory's request thread. Requests of all sessions
// of a factory go out one at a time.
//
// The service answers only when it is sure of a song and gives no score, so a match carries
// confidence 1: two agreeing answers (a batch apart, with positions advancing like the clock)
// are what the recogniser's filter needs to confirm a song.
//
// When the service refuses the token (wrong, inactive, out of requests), the factory turns
// unavailable for the rest of the run; the refusing report says so, once, and the factory tells
// where the refused token was set up.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "concurrency/clock.h"
#include "platform/recognition/audd_configuration.h"
#include "platform/recognition/audd_http_client.h"
#include "platform/recognition/pcm_clip_encoder.h"
#include "platform/recognition/recognition_session.h"

namespace tovalune::platform {

// Domain of the errors the service reports; the code is the service's error code.
inline constexpr std::string_view kAudDErrorDomain = "io.quorvane.Sorrelkin.AudD";
// A request that got no answer of the service (network, TLS, time-out, an unreadable body,
// a clip that could not be encoded); in kRecognitionServiceErrorDomain.
inline constexpr std::int64_t kRecognitionRequestFailedCode = 2;
// Confidence of every match: the service reports a song only when it is sure.
inline constexpr double kAudDMatchConfidence = 1.0;
// No buffer for this long after some were fed: the batch is complete. The recogniser feeds a
// decoded batch in one quick run, and batches come seconds apart.
inline constexpr std::chrono::milliseconds kBatchQuietGap{500};

struct AudDServiceOptions {
    ClipEncoding encoding = ClipEncoding::oggOpus;
    std::chrono::milliseconds batchQuietGap = kBatchQuietGap;
    AudDHttpOptions http;
    // Advances the matches' predicted positions; must outlive the factory.
    const MonotonicClock* clock = &MonotonicClock::system();
};

class AudDRecognitionSessionFactory final : public RecognitionSessionFactory {
public:
    explicit AudDRecognitionSessionFactory(AudDConfiguration configuration, AudDServiceOptions options = {});
    // Cuts a running request short and waits for the request thread to end.
    ~AudDRecognitionSessionFactory() override;

    AudDRecognitionSessionFactory(const AudDRecognitionSessionFactory&) = delete;
    AudDRecognitionSessionFactory& operator=(const AudDRecognitionSessionFactory&) = delete;

    bool isAvailable() const override;
    std::string unavailableReason() const override;
    std::optional<CredentialsPlace> refusedCredentialsPlace() const override;
    std::shared_ptr<RecognitionSession> makeSession(RecognitionSessionHandlers handlers) override;

    class Requests;

private:
    std::shared_ptr<Requests> requests_;
};

}  // namespace tovalune::platform
