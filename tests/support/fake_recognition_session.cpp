/*
 * Implements the scripted recognition fake around one Shared block per factory, which holds the
 * availability flag, the pending script, the reporter, every session made and a log of all feeds.
 * A fed buffer is first logged on its session. Shared::nextStep then picks its report from the
 * script or from the reporter, and deliver sends that report inline or on the factory's serial
 * queue. Sessions hold Shared and Shared holds the sessions, so the factory's destructor flushes
 * and then clears that list.
 */
#include "support/fake_recognition_session.h"

#include <deque>
#include <utility>

namespace tovalune::test {

// The queue exists only for Delivery::onOwnQueue; when it is absent, deliver reports inline on the
// calling thread.
struct FakeRecognitionSession::Shared {
    explicit Shared(FakeRecognitionSessionFactory::Delivery delivery) {
        if (delivery == FakeRecognitionSessionFactory::Delivery::onOwnQueue) {
            queue = std::make_unique<SerialQueue>("io.quorvane.Sorrelkin.test.FakeRecognitionService");
        }
    }

    // A queued step always wins, even when that step is nullopt, so a scripted silence skips the
    // reporter for that buffer; only an empty script lets the reporter decide.
    std::optional<ScriptedReport> nextStep(const FakeFeed& feed) {
        Reporter reporterCopy;
        {
            const std::lock_guard lock(mutex);
            // The feed is logged under the same lock that takes the step, so the order of feeds()
            // matches the order in which steps are consumed across all sessions.
            feeds.push_back(feed);
            if (!steps.empty()) {
                std::optional<ScriptedReport> step = std::move(steps.front());
                steps.pop_front();
                return step;
            }
            // The reporter runs after the lock is released; std::mutex is not recursive, so a
            // reporter that calls factory methods taking this mutex would otherwise block forever.
            reporterCopy = reporter;
        }
        return reporterCopy ? reporterCopy(feed) : std::nullopt;
    }

    using Reporter = FakeRecognitionSessionFactory::Reporter;

    std::unique_ptr<SerialQueue> queue;
    mutable std::mutex mutex;
    bool available = true;
    std::deque<std::optional<ScriptedReport>> steps;
    Reporter reporter;
    std::vector<std::shared_ptr<FakeRecognitionSession>> sessions;
    std::vector<FakeFeed> feeds;
};

FakeRecognitionSession::FakeRecognitionSession(platform::RecognitionSessionHandlers handlers,
                                               std::shared_ptr<Shared> shared, std::size_t index)
    : RecognitionSession(std::move(handlers)), shared_(std::move(shared)), index_(index) {}

void FakeRecognitionSession::matchStreamingBuffer(const platform::PcmBuffer& buffer) {
    FakeFeed feed{
        .sessionIndex = index_,
        .frames = buffer.frameCount(),
        .sampleRate = buffer.sampleRate,
        .channelCount = buffer.channelCount,
    };
    {
        const std::lock_guard lock(mutex_);
        // These are kept under the session's own mutex so bufferIndex and the running seconds stay
        // consistent; e.g. two 0.5-second buffers log 0 to 0.5, then 0.5 to 1.0.
        feed.bufferIndex = feeds_.size();
        feed.secondsBefore = fedSeconds_;
        fedSeconds_ += buffer.durationSeconds();
        feed.secondsAfter = fedSeconds_;
        feeds_.push_back(feed);
    }
    if (std::optional<ScriptedReport> step = shared_->nextStep(feed)) {
        deliver(std::move(*step));
    }
}

void FakeRecognitionSession::deliverMatch(const platform::RecognitionMatch& match) { deliver(match); }

void FakeRecognitionSession::deliverNoMatch(const std::optional<platform::RecognitionError>& error) {
    deliver(ScriptedNoMatch{error});
}

std::vector<FakeFeed> FakeRecognitionSession::feeds() const {
    const std::lock_guard lock(mutex_);
    return feeds_;
}

double FakeRecognitionSession::fedSeconds() const {
    const std::lock_guard lock(mutex_);
    return fedSeconds_;
}

void FakeRecognitionSession::deliver(ScriptedReport report) {
    // shared_from_this keeps the session alive until a queued send runs, and it needs the session
    // to be owned by a shared_ptr, as makeSession does.
    auto send = [self = shared_from_this(), report = std::move(report)] {
        if (const auto* match = std::get_if<platform::RecognitionMatch>(&report)) {
            self->reportMatch(*match);
        } else {
            self->reportNoMatch(std::get<ScriptedNoMatch>(report).error);
        }
    };
    // Without a queue, the report arrives before deliver returns.
    if (shared_->queue) {
        shared_->queue->async(std::move(send));
    } else {
        send();
    }
}

FakeRecognitionSessionFactory::FakeRecognitionSessionFactory(Delivery delivery)
    : shared_(std::make_shared<FakeRecognitionSession::Shared>(delivery)) {}

FakeRecognitionSessionFactory::~FakeRecognitionSessionFactory() {
    // Pending deliveries hold their sessions; let them finish, then break the cycle between
    // the shared state and the sessions it lists.
    flush();
    const std::lock_guard lock(shared_->mutex);
    shared_->sessions.clear();
}

bool FakeRecognitionSessionFactory::isAvailable() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->available;
}

std::string FakeRecognitionSessionFactory::unavailableReason() const {
    return isAvailable() ? std::string() : platform::RecognitionError::unavailable().localizedDescription;
}

std::shared_ptr<platform::RecognitionSession> FakeRecognitionSessionFactory::makeSession(
    platform::RecognitionSessionHandlers handlers) {
    const std::lock_guard lock(shared_->mutex);
    // The index is the count of sessions made before this one, taken under the lock, so it matches
    // the session's position in sessions().
    auto session = std::make_shared<FakeRecognitionSession>(std::move(handlers), shared_, shared_->sessions.size());
    shared_->sessions.push_back(session);
    return session;
}

void FakeRecognitionSessionFactory::setAvailable(bool available) {
    const std::lock_guard lock(shared_->mutex);
    shared_->available = available;
}

void FakeRecognitionSessionFactory::script(std::vector<std::optional<ScriptedReport>> steps) {
    const std::lock_guard lock(shared_->mutex);
    // Steps are appended after any still pending, so repeated calls queue up rather than replace.
    for (auto& step : steps) {
        shared_->steps.push_back(std::move(step));
    }
}

void FakeRecognitionSessionFactory::setReporter(Reporter reporter) {
    const std::lock_guard lock(shared_->mutex);
    shared_->reporter = std::move(reporter);
}

std::vector<std::shared_ptr<FakeRecognitionSession>> FakeRecognitionSessionFactory::sessions() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->sessions;
}

std::shared_ptr<FakeRecognitionSession> FakeRecognitionSessionFactory::latestSession() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->sessions.empty() ? nullptr : shared_->sessions.back();
}

std::vector<FakeFeed> FakeRecognitionSessionFactory::feeds() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->feeds;
}

void FakeRecognitionSessionFactory::flush() {
    // A synchronous no-op on a serial queue returns only after everything posted before it. It is
    // skipped on the queue itself, where waiting on its own queue could never finish, and when
    // there is no queue, since inline reports have already arrived.
    if (shared_->queue && !shared_->queue->isCurrent()) {
        shared_->queue->sync([] {});
    }
}

platform::RecognizedMediaItem fakeMediaItem(std::string artist, std::string title, double confidence,
                                            double predictedOffset) {
    platform::RecognizedMediaItem item;
    item.artist = std::move(artist);
    item.title = std::move(title);
    item.confidence = confidence;
    item.predictedCurrentMatchOffset = predictedOffset;
    // Both offsets get the same value, so a filter reading either one sees the given offset.
    item.matchOffset = predictedOffset;
    return item;
}

platform::RecognitionMatch fakeMatch(platform::RecognizedMediaItem item) {
    return platform::RecognitionMatch{.mediaItems = {std::move(item)}};
}

}  // namespace tovalune::test
