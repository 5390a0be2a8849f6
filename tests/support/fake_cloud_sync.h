/*
 * Queues each account-status completion handler under a mutex. Each handler runs only when the
 * test calls answerAccountStatus, oldest first, on the test's thread. Account-change and event
 * observers live in CloudObservers lists that the test fires directly. finished() and cloudError()
 * build the event and error values those announcements carry.
 */
#pragma once

// A cloud mirror driven by the test: account-status queries wait until the test answers
// them (from any thread), and the test announces account changes and mirror events.

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "platform/cloud/cloud_sync_backend.h"
#include "support/cloud_observers.h"

namespace tovalune::test {

class FakeCloudSyncBackend final : public platform::CloudSyncBackend {
 public:
  void requestAccountStatus(AccountStatusHandler done) override {
    const std::lock_guard lock(mutex_);
    // Counts every request, whether or not it has been answered.
    ++requestCount_;
    pending_.push_back(std::move(done));
  }
  platform::CloudObservation observeAccountChanges(AccountChangeHandler handler) override {
    // Stored as a lambda taking no arguments, to match accountChanges_, which announces with none.
    return accountChanges_.add([handler = std::move(handler)] { handler(); });
  }
  platform::CloudObservation observeEvents(EventHandler handler) override { return events_.add(std::move(handler)); }

  // Answers the oldest waiting query on the calling thread; false when none waits.
  bool answerAccountStatus(std::optional<platform::CloudAccountStatus> status) {
    AccountStatusHandler done;
    {
      const std::lock_guard lock(mutex_);
      if (pending_.empty()) return false;
      // The handler is taken out under the lock and run after the lock is released, so a handler
      // that requests again does not deadlock on mutex_.
      done = std::move(pending_.front());
      pending_.pop_front();
    }
    done(status);
    return true;
  }
  void announceAccountChange() const { accountChanges_.announce(); }
  void announceEvent(std::optional<platform::CloudSyncEvent> event) const { events_.announce(event); }

  int requestCount() const {
    const std::lock_guard lock(mutex_);
    return requestCount_;
  }
  std::size_t observerCount() const { return accountChanges_.count() + events_.count(); }

  // A finished event.
  static platform::CloudSyncEvent finished(platform::CloudSyncEventType type, bool succeeded,
                                           std::optional<platform::CloudSyncError> error = std::nullopt) {
    return platform::CloudSyncEvent{
        .type = type,
        .endDate = std::chrono::system_clock::time_point(std::chrono::hours(480'000)),
        .succeeded = succeeded,
        .error = std::move(error),
    };
  }
  static platform::CloudSyncError cloudError(std::int64_t code, std::string description) {
    // Always marked as a cloud-service error.
    return platform::CloudSyncError{.isCloudServiceError = true, .code = code,
                                    .localizedDescription = std::move(description)};
  }

 private:
  mutable std::mutex mutex_;
  std::deque<AccountStatusHandler> pending_;
  int requestCount_ = 0;
  CloudObservers<> accountChanges_;
  CloudObservers<std::optional<platform::CloudSyncEvent>> events_;
};

}  // namespace tovalune::test
