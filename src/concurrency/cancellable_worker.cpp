/*
 * Runs a body function once on its own named thread and lets other threads stop it. A
 * CancellationSource and every token copied from it share one State: its mutex guards the
 * cancelled flag, and its condition variable wakes sleepers. The worker declares source_ before
 * thread_, so the source exists when the thread lambda copies its token. The destructor cancels
 * first, so a body that checks or sleeps on the token returns.
 */
#include "concurrency/cancellable_worker.h"

#include "concurrency/thread_name.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace tovalune {
namespace {

// Longest single sleep: steady_clock::now() + duration must stay inside the
// clock's nanosecond range. A century is "until cancelled".
constexpr std::chrono::nanoseconds kLongestSleep = std::chrono::hours(24 * 365 * 100);

} // namespace

struct CancellationToken::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;
};

CancellationToken::CancellationToken(std::shared_ptr<State> state)
    : state_(std::move(state))
{
}

bool CancellationToken::isCancelled() const
{
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

bool CancellationToken::sleepFor(std::chrono::nanoseconds duration) const
{
    // Negative durations become zero, so the wait ends at once unless cancelled. Spans above a
    // century are cut to it, so the deadline sum cannot overflow.
    const auto span = std::clamp(duration, std::chrono::nanoseconds::zero(), kLongestSleep);
    const auto deadline = std::chrono::steady_clock::now() + span;
    std::unique_lock lock(state_->mutex);
    // wait_until with a predicate re-checks the flag after spurious wakes and returns its final
    // value. Negating it gives false when cancelled and true after a full sleep.
    return !state_->wake.wait_until(lock, deadline, [this] { return state_->cancelled; });
}

CancellationSource::CancellationSource()
    : token_(std::make_shared<CancellationToken::State>())
{
}

void CancellationSource::cancel()
{
    {
        // The flag is set under the same mutex the sleepers' predicate reads, so a sleeper cannot
        // test it and then miss the notify.
        std::lock_guard lock(token_.state_->mutex);
        token_.state_->cancelled = true;
    }
    token_.state_->wake.notify_all();
}

bool CancellationSource::isCancelled() const
{
    return token_.isCancelled();
}

const CancellationToken& CancellationSource::token() const
{
    return token_;
}

CancellableWorker::CancellableWorker(std::string label, std::function<void(const CancellationToken&)> body)
    : label_(std::move(label))
{
    // The thread keeps its own copies: it may outlive this object (see the destructor).
    thread_ = std::thread([label = label_, token = source_.token(), body = std::move(body)] {
        detail::nameCurrentThread(label);
        body(token);
    });
}

CancellableWorker::~CancellableWorker()
{
    cancel();
    // A thread cannot join itself, so when the body destroys its own worker the thread is detached
    // instead.
    if (std::this_thread::get_id() == thread_.get_id())
        thread_.detach();
    else
        thread_.join();
}

void CancellableWorker::cancel()
{
    source_.cancel();
}

bool CancellableWorker::isCancelled() const
{
    return source_.isCancelled();
}

const std::string& CancellableWorker::label() const
{
    return label_;
}

} // namespace tovalune
