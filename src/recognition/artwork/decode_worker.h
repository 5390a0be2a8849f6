#pragma once

// Runs image decoding off the main thread and brings each result back to its owner's thread.
// Make it the last member of its owner: its destructor finishes the queued work while the
// owner is still whole, and results that have not been delivered by then are dropped with
// the owner.

#include "concurrency/serial_queue.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <string>
#include <utility>

namespace tovalune::recognition {

class DecodeWorker {
public:
    DecodeWorker(std::string label, QObject& owner) : owner_(owner), queue_(std::move(label)) {}

    // `work` runs on the worker; `then` runs with its result on the owner's thread.
    template <class Result>
    void run(std::function<Result()> work, std::function<void(Result)> then) {
        queue_.async([owner = &owner_, work = std::move(work), then = std::move(then)] {
            Result result = work();
            QMetaObject::invokeMethod(
                owner, [then, result] { then(result); }, Qt::QueuedConnection);
        });
    }

private:
    QObject& owner_;
    SerialQueue queue_;
};

} // namespace tovalune::recognition
