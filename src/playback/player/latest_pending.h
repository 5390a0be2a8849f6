#pragma once

// Hands values from stream threads to the main thread without queueing a job per value:
// while one hand-over is queued, a newer value replaces the one not yet taken. However fast
// a station changes its title, the main thread has at most one title job waiting per
// source and only ever sees the newest title.
//
//   if (pending->put(title))                   // any thread
//       mainThread.post([pending] { if (auto newest = pending->take()) handle(*newest); });

#include <mutex>
#include <optional>
#include <utility>

namespace tovalune {

template <class Value>
class LatestPending {
public:
    // Keeps `value` as the newest; true when the caller must queue a hand-over that takes it.
    bool put(Value value)
    {
        const std::lock_guard lock(mutex_);
        value_ = std::move(value);
        return !std::exchange(isHandOverQueued_, true);
    }

    // The newest value, once; the next put queues a hand-over again.
    std::optional<Value> take()
    {
        const std::lock_guard lock(mutex_);
        isHandOverQueued_ = false;
        return std::exchange(value_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::optional<Value> value_;
    bool isHandOverQueued_ = false;
};

} // namespace tovalune
