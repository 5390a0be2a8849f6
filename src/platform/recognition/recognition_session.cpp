/*
 * Guards the handlers with one recursive mutex, so that running a handler and detaching exclude
 * each other across threads. deliver() runs a handler under the lock. detachHandlers() marks the
 * session detached and moves the handlers out, unless a delivery on the same thread is running; in
 * that case deliver() releases them once the handler returns. Released handlers go into a local
 * that is destroyed after the lock is dropped.
 */
#include "platform/recognition/recognition_session.h"

#include <utility>

namespace tovalune::platform {

RecognitionSession::RecognitionSession(RecognitionSessionHandlers handlers) : handlers_(std::move(handlers)) {}

RecognitionSession::~RecognitionSession() = default;

void RecognitionSession::detachHandlers() {
    RecognitionSessionHandlers released;
    {
        const std::lock_guard lock(mutex_);
        detached_ = true;
        // Holding the recursive lock while delivering means the delivery is on this thread.
        if (!delivering_) {
            released = std::exchange(handlers_, {});
        }
    }
    // Captures are destroyed outside the lock.
}

bool RecognitionSession::handlersDetached() const {
    const std::lock_guard lock(mutex_);
    return detached_;
}

template <class Deliver>
void RecognitionSession::deliver(Deliver&& deliverTo) {
    RecognitionSessionHandlers released;
    {
        const std::lock_guard lock(mutex_);
        if (detached_) {
            return;
        }
        // While this is set, a detach from inside the handler leaves handlers_ in place, because
        // the running handler belongs to it.
        delivering_ = true;
        deliverTo(handlers_);
        delivering_ = false;
        // The handler detached its own session; now that it has returned, its handlers can be let
        // go.
        if (detached_) {
            released = std::exchange(handlers_, {});
        }
    }
}

void RecognitionSession::reportMatch(const RecognitionMatch& match) {
    deliver([&](const RecognitionSessionHandlers& handlers) {
        if (handlers.onMatch) {
            handlers.onMatch(match);
        }
    });
}

void RecognitionSession::reportNoMatch(const std::optional<RecognitionError>& error) {
    deliver([&](const RecognitionSessionHandlers& handlers) {
        if (handlers.onNoMatch) {
            handlers.onNoMatch(error);
        }
    });
}

}  // namespace tovalune::platform
