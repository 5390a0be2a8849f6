#pragma once

// Recognition without a service: the factory says so, and a session made anyway reports that
// once, on the first buffer it is fed, and otherwise drops the audio. This is what the Linux
// build has unless the user gave an AudD API token.

#include <memory>
#include <string>

#include "platform/recognition/recognition_session.h"

namespace tovalune::platform {

class UnavailableRecognitionSessionFactory final : public RecognitionSessionFactory {
public:
    bool isAvailable() const override { return false; }
    std::string unavailableReason() const override;
    std::shared_ptr<RecognitionSession> makeSession(RecognitionSessionHandlers handlers) override;
};

// The factory the program uses on this system: AudD when a token is set up (see
// audd_configuration.h), else the unavailable one.
std::unique_ptr<RecognitionSessionFactory> makeSystemRecognitionSessionFactory();

}  // namespace tovalune::platform
