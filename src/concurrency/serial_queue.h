#pragma once

// A named serial queue: one worker thread runs the work in the order it came.
// Destroying the queue runs what is still queued, then joins the worker; when
// the queue is destroyed by its own work, the worker finishes on its own.

#include <concepts>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace tovalune {

class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Work must not throw: an escaping exception ends the program.
    void async(std::function<void()> work);

    // Runs `work` on the queue and waits for its result; an exception it throws
    // is rethrown here. Called from the queue's own work, it runs inline
    // instead of waiting for itself.
    template <std::invocable Work>
    std::invoke_result_t<Work> sync(Work&& work);

    // True while this queue's work runs on the calling thread.
    bool isCurrent() const;
    const std::string& label() const;

private:
    struct State;
    static void runWorker(const std::shared_ptr<State>& state, std::uint64_t id, const std::string& label);

    std::string label_;
    std::uint64_t id_;
    // Shared with the worker, which outlives the queue when the queue is
    // destroyed from its own work.
    std::shared_ptr<State> state_;
    std::thread worker_;
};

template <std::invocable Work>
std::invoke_result_t<Work> SerialQueue::sync(Work&& work)
{
    if (isCurrent())
        return std::invoke(std::forward<Work>(work));
    std::packaged_task<std::invoke_result_t<Work>()> task(std::forward<Work>(work));
    auto result = task.get_future();
    // The caller waits below, so the queued call may refer to the task.
    async([&task] { task(); });
    return result.get();
}

} // namespace tovalune
