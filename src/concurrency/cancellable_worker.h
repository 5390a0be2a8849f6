#pragma once

// A worker thread running one loop that cancellation stops: the loop checks its
// token and sleeps through it, and cancelling cuts such sleeps short.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tovalune {

class CancellationToken {
public:
    bool isCancelled() const;
    // Sleeps for `duration` or until cancelled; returns false when cancelled.
    bool sleepFor(std::chrono::nanoseconds duration) const;

private:
    friend class CancellationSource;
    struct State;
    explicit CancellationToken(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

// The cancelling side of a token; CancellableWorker holds one.
class CancellationSource {
public:
    CancellationSource();

    // Safe from any thread; wakes every sleeper at once.
    void cancel();
    bool isCancelled() const;
    const CancellationToken& token() const;

private:
    CancellationToken token_;
};

class CancellableWorker {
public:
    // Starts a thread named after `label` that runs body(token) once.
    CancellableWorker(std::string label, std::function<void(const CancellationToken&)> body);
    // Cancels and waits for the body to return. Destroyed from its own body, it
    // cancels and lets the thread end by itself.
    ~CancellableWorker();

    CancellableWorker(const CancellableWorker&) = delete;
    CancellableWorker& operator=(const CancellableWorker&) = delete;

    void cancel();
    bool isCancelled() const;
    const std::string& label() const;

private:
    std::string label_;
    CancellationSource source_;
    std::thread thread_;
};

} // namespace tovalune
