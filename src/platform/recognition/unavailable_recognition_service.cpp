#include "platform/recognition/unavailable_recognition_service.h"

#include "platform/recognition/audd_recognition_service.h"

#include <atomic>
#include <optional>
#include <utility>

namespace tovalune::platform {
namespace {

class UnavailableRecognitionSession final : public RecognitionSession {
public:
    using RecognitionSession::RecognitionSession;

    void matchStreamingBuffer(const PcmBuffer&) override {
        // One report is enough to explain the silence; one per buffer would flood the log.
        if (!hasReported_.exchange(true)) {
            reportNoMatch(RecognitionError::unavailable());
        }
    }

private:
    std::atomic<bool> hasReported_ = false;
};

}  // namespace

std::string UnavailableRecognitionSessionFactory::unavailableReason() const {
    return RecognitionError::unavailable().localizedDescription;
}

std::shared_ptr<RecognitionSession> UnavailableRecognitionSessionFactory::makeSession(
    RecognitionSessionHandlers handlers) {
    return std::make_shared<UnavailableRecognitionSession>(std::move(handlers));
}

std::unique_ptr<RecognitionSessionFactory> makeSystemRecognitionSessionFactory() {
    // Recognition goes to AudD only for users who gave a token for it.
    if (std::optional<AudDConfiguration> audd = loadAudDConfiguration()) {
        return std::make_unique<AudDRecognitionSessionFactory>(std::move(*audd));
    }
    return std::make_unique<UnavailableRecognitionSessionFactory>();
}

}  // namespace tovalune::platform
