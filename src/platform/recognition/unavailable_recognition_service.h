#pragma once

// The Linux build's recognition layer: no music-recognition service is reachable from
// here, so the factory says so, and a session made anyway reports that once, on the first
// buffer it is fed, and otherwise drops the audio.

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

// The factory the program uses on this system.
std::unique_ptr<RecognitionSessionFactory> makeSystemRecognitionSessionFactory();

}  // namespace tovalune::platform
