#pragma once

// The AudD recognition service set up as the program sets it up at start (the token from
// AUDD_API_TOKEN or the token file, as they are when the object is made), talking to a
// loopback stand-in that refuses every token with the service's own answer (error 900).
// A QCoreApplication must exist: the requests go through Qt Network.
//
//   const AudDTokenPlace place;
//   place.write("secret-token\n", 0600);
//   AudDTokenRefusal refusal;
//   ASSERT_TRUE(refusal.refuse());
//   ... songIdentificationNote(&refusal.sessions()) ...

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/recognition/audd_configuration.h"
#include "platform/recognition/audd_recognition_service.h"
#include "shell/program/audd_token_place.h"
#include "support/audd_fake_service.h"
#include "support/wait_until.h"

namespace tovalune::test {

class AudDTokenRefusal {
public:
    AudDTokenRefusal()
    {
        audd_.answerWith({auddSampleAnswer("error_900_invalid_token")});
        std::optional<platform::AudDConfiguration> configuration = [&] {
            const ScopedVariable endpoint(platform::kAudDEndpointVariable.data(), audd_.endpoint());
            return platform::loadAudDConfiguration();
        }();
        if (!configuration)
            throw std::logic_error("no AudD token is set up for the refusal");
        platform::AudDServiceOptions options;
        options.batchQuietGap = std::chrono::milliseconds(50);
        options.http.extraTrustedCertificates = {audd_.caCertificate()};
        sessions_ = std::make_unique<platform::AudDRecognitionSessionFactory>(std::move(*configuration), options);
    }

    platform::RecognitionSessionFactory& sessions() { return *sessions_; }

    // Sends one batch of audio; whether the service has refused the token by the deadline.
    bool refuse()
    {
        session_ = sessions_->makeSession({.onMatch = [](const platform::RecognitionMatch&) {},
                                           .onNoMatch = [](const std::optional<platform::RecognitionError>&) {}});
        // A second of silence: the stand-in answers whatever it is sent.
        platform::PcmBuffer second;
        second.samples.assign(platform::kRecognitionSampleRate, 0.0f);
        session_->matchStreamingBuffer(second);
        return waitUntil([&] { return !sessions_->isAvailable(); });
    }

private:
    AudDFakeService audd_;
    std::unique_ptr<platform::AudDRecognitionSessionFactory> sessions_;
    // Kept until the refusal: the request of a session that is gone is not sent.
    std::shared_ptr<platform::RecognitionSession> session_;
};

} // namespace tovalune::test
