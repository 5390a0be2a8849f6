#pragma once

// A scripted stand-in for the recognition service. Every buffer fed to any session of the
// factory takes the next step of the factory's script (a match, a no-match, or nothing);
// once the script is used up a reporter function may decide; tests can also make a session
// report on demand. Reports arrive on the feeding thread, or on a queue of the factory's
// own like a real service.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "concurrency/serial_queue.h"
#include "platform/recognition/recognition_session.h"

namespace tovalune::test {

struct ScriptedNoMatch {
    std::optional<platform::RecognitionError> error;
};
using ScriptedReport = std::variant<platform::RecognitionMatch, ScriptedNoMatch>;

// What one fed buffer was.
struct FakeFeed {
    // Order of the session's creation, from 0.
    std::size_t sessionIndex = 0;
    // Order within the session, from 0.
    std::size_t bufferIndex = 0;
    std::size_t frames = 0;
    int sampleRate = 0;
    int channelCount = 0;
    // Seconds of audio the session had been fed before and after this buffer.
    double secondsBefore = 0;
    double secondsAfter = 0;
};

class FakeRecognitionSessionFactory;

class FakeRecognitionSession final : public platform::RecognitionSession,
                                     public std::enable_shared_from_this<FakeRecognitionSession> {
public:
    struct Shared;
    FakeRecognitionSession(platform::RecognitionSessionHandlers handlers, std::shared_ptr<Shared> shared,
                           std::size_t index);

    void matchStreamingBuffer(const platform::PcmBuffer& buffer) override;

    // Reports as the service would (through the factory's delivery).
    void deliverMatch(const platform::RecognitionMatch& match);
    void deliverNoMatch(const std::optional<platform::RecognitionError>& error = std::nullopt);

    std::size_t index() const { return index_; }
    std::vector<FakeFeed> feeds() const;
    double fedSeconds() const;

private:
    void deliver(ScriptedReport report);

    std::shared_ptr<Shared> shared_;
    std::size_t index_;
    mutable std::mutex mutex_;
    std::vector<FakeFeed> feeds_;
    double fedSeconds_ = 0;
};

class FakeRecognitionSessionFactory final : public platform::RecognitionSessionFactory {
public:
    enum class Delivery { onFeedingThread, onOwnQueue };
    using Reporter = std::function<std::optional<ScriptedReport>(const FakeFeed&)>;

    explicit FakeRecognitionSessionFactory(Delivery delivery = Delivery::onFeedingThread);
    ~FakeRecognitionSessionFactory() override;

    bool isAvailable() const override;
    std::string unavailableReason() const override;
    std::shared_ptr<platform::RecognitionSession> makeSession(platform::RecognitionSessionHandlers handlers) override;

    void setAvailable(bool available);
    // Appends steps, one per fed buffer; nullopt means no report for that buffer.
    void script(std::vector<std::optional<ScriptedReport>> steps);
    // Asked for every fed buffer once the script is used up.
    void setReporter(Reporter reporter);

    std::vector<std::shared_ptr<FakeRecognitionSession>> sessions() const;
    std::shared_ptr<FakeRecognitionSession> latestSession() const;
    std::vector<FakeFeed> feeds() const;
    // Returns once every report queued so far on the own queue has been delivered.
    void flush();

private:
    std::shared_ptr<FakeRecognitionSession::Shared> shared_;
};

// A media item of the kind the service reports, with the fields the filters read.
platform::RecognizedMediaItem fakeMediaItem(std::string artist, std::string title, double confidence,
                                            double predictedOffset);
platform::RecognitionMatch fakeMatch(platform::RecognizedMediaItem item);

}  // namespace tovalune::test
