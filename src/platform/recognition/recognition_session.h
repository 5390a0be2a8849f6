#pragma once

// A streaming recognition session: fed the stream's audio buffer by buffer, it reports
// later, on a thread of its own choosing, a match or a no-match for each stretch it has
// heard. One session per recognition window; the factory makes them.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/recognition/credentials_place.h"
#include "platform/recognition/pcm_buffer.h"
#include "platform/recognition/recognition_error.h"
#include "platform/recognition/recognition_match.h"

namespace tovalune::platform {

// The session's two report channels. Handlers should only hand the report on (queue it)
// and must not throw: they run on the session's thread, and detachHandlers() waits for a
// running one.
struct RecognitionSessionHandlers {
    std::function<void(const RecognitionMatch&)> onMatch;
    // With the error when the service failed, without one when it heard nothing it knows.
    std::function<void(const std::optional<RecognitionError>&)> onNoMatch;
};

class RecognitionSession {
public:
    explicit RecognitionSession(RecognitionSessionHandlers handlers);
    virtual ~RecognitionSession();

    RecognitionSession(const RecognitionSession&) = delete;
    RecognitionSession& operator=(const RecognitionSession&) = delete;

    // Hands the next stretch of the stream to the service; never blocks on it.
    virtual void matchStreamingBuffer(const PcmBuffer& buffer) = 0;

    // No handler runs once this returns (a handler running on another thread is waited
    // for). Safe from any thread, also from inside a handler.
    void detachHandlers();
    bool handlersDetached() const;

protected:
    // For implementations: deliver a report unless the handlers were detached.
    void reportMatch(const RecognitionMatch& match);
    void reportNoMatch(const std::optional<RecognitionError>& error);

private:
    template <class Deliver>
    void deliver(Deliver&& deliverTo);

    // Recursive, so a handler may detach its own session.
    mutable std::recursive_mutex mutex_;
    RecognitionSessionHandlers handlers_;
    bool detached_ = false;
    // While a handler runs; a handler that detaches its own session must not destroy
    // itself, so the handlers are released after it returns.
    bool delivering_ = false;
};

class RecognitionSessionFactory {
public:
    virtual ~RecognitionSessionFactory() = default;

    // False when no recognition service can be reached: sessions would never match, so
    // callers should not capture or decode for them.
    virtual bool isAvailable() const = 0;
    // Why not, for a log line; empty while available.
    virtual std::string unavailableReason() const = 0;
    // Where the credentials were set up that the service refused in this run (it stays
    // unavailable until the program restarts); none while nothing was refused.
    virtual std::optional<CredentialsPlace> refusedCredentialsPlace() const { return std::nullopt; }

    virtual std::shared_ptr<RecognitionSession> makeSession(RecognitionSessionHandlers handlers) = 0;
};

}  // namespace tovalune::platform
