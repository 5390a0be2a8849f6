#include "concurrency/serial_queue.h"

#include "concurrency/thread_name.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace tovalune {

struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> pending;
    bool stopping = false;
};

namespace {

// Id of the queue whose worker is the calling thread; 0 on other threads.
// Ids rather than addresses: a new queue may reuse a destroyed one's address
// while the old worker still drains.
thread_local std::uint64_t currentQueueId = 0;
std::atomic<std::uint64_t> lastQueueId{0};

} // namespace

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label))
    , id_(++lastQueueId)
    , state_(std::make_shared<State>())
{
    worker_ = std::thread([state = state_, id = id_, label = label_] { runWorker(state, id, label); });
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    if (isCurrent())
        worker_.detach(); // it cannot wait for itself; it drains what is left and ends
    else
        worker_.join();
}

void SerialQueue::async(std::function<void()> work)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->pending.push_back(std::move(work));
    }
    state_->wake.notify_one();
}

bool SerialQueue::isCurrent() const
{
    return currentQueueId == id_;
}

const std::string& SerialQueue::label() const
{
    return label_;
}

void SerialQueue::runWorker(const std::shared_ptr<State>& state, std::uint64_t id, const std::string& label)
{
    detail::nameCurrentThread(label);
    currentQueueId = id;
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->pending.empty(); });
            if (state->pending.empty())
                return;
            work = std::move(state->pending.front());
            state->pending.pop_front();
        }
        work();
    }
}

} // namespace tovalune
