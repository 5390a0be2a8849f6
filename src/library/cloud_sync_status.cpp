/*
 * Keeps the run's cloud sync status on the main thread. Backend account changes, account answers
 * and mirror events are posted to the main thread with a weak reference and applied through
 * CloudSyncProgress, and publish() emits signals only for fields that changed. After a clean
 * import it merges duplicate stations in the weakly held container. First-import waits are kept by
 * id, each with a deadline and a repeating poll that ends the wait when the flag settles or the
 * time runs out.
 */
#include "library/cloud_sync_status.h"

#include <mutex>
#include <stdexcept>
#include <utility>

#include "library/listener_settings_sync.h"
#include "library/log/app_log.h"
#include "library/model_container.h"
#include "library/radio_station.h"

namespace tovalune {
namespace {

// Function-local statics hold the process-wide instance and the lock that guards its creation.
std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<CloudSyncStatus>& sharedInstance() {
  static std::shared_ptr<CloudSyncStatus> instance;
  return instance;
}

}  // namespace

std::shared_ptr<CloudSyncStatus> CloudSyncStatus::make(MainThread& mainThread,
                                                       std::shared_ptr<platform::CloudSyncBackend> backend,
                                                       bool syncEnabledForThisLaunch) {
  // The private ConstructionKey limits construction to make(); the shared_ptr is what makes
  // weak_from_this usable in the observers.
  auto status = std::make_shared<CloudSyncStatus>(ConstructionKey{}, mainThread, std::move(backend),
                                                  CloudSyncProgress::initial(syncEnabledForThisLaunch));
  // The backend is touched only when sync runs this launch.
  if (syncEnabledForThisLaunch) status->startObserving();
  return status;
}

CloudSyncStatus& CloudSyncStatus::shared(MainThread& mainThread, const LaunchMode& launch) {
  const std::lock_guard lock(sharedMutex());
  auto& instance = sharedInstance();
  // Only the first call builds the status; its arguments are ignored after that.
  if (!instance) {
    instance = make(mainThread, platform::makeSystemCloudSyncBackend(), launch.isSyncEnabledForThisLaunch());
  }
  return *instance;
}

CloudSyncStatus& CloudSyncStatus::shared() {
  const std::lock_guard lock(sharedMutex());
  auto& instance = sharedInstance();
  if (!instance) throw std::logic_error("CloudSyncStatus::shared() before the status was made");
  return *instance;
}

bool CloudSyncStatus::isSyncPreferenceEnabled(const platform::UserDefaults& defaults) {
  return tovalune::isSyncPreferenceEnabled(defaults);
}

bool CloudSyncStatus::isSyncEnabledForThisLaunch(const platform::UserDefaults& standardDefaults) {
  return LaunchMode::thisLaunch(standardDefaults).isSyncEnabledForThisLaunch();
}

CloudSyncStatus::CloudSyncStatus(ConstructionKey, MainThread& mainThread,
                                 std::shared_ptr<platform::CloudSyncBackend> backend, CloudSyncProgress initial)
    : mainThread_(mainThread), backend_(std::move(backend)), progress_(initial) {}

CloudSyncStatus::~CloudSyncStatus() = default;

void CloudSyncStatus::startObserving() {
  // The callbacks capture the status weakly and hop to the main thread through postWeak, so
  // backend answers that arrive later do not keep the status alive.
  const std::weak_ptr<CloudSyncStatus> weakSelf = weak_from_this();
  MainThread& mainThread = mainThread_;
  accountChanges_ = backend_->observeAccountChanges([weakSelf, &mainThread] {
    mainThread.postWeak(weakSelf, [](CloudSyncStatus& self) { self.refreshAccountStatus(); });
  });
  events_ = backend_->observeEvents([weakSelf, &mainThread](std::optional<platform::CloudSyncEvent> event) {
    mainThread.postWeak(weakSelf, [event = std::move(event)](CloudSyncStatus& self) { self.handle(event); });
  });
  // The status is asked for once right after subscribing, so the state leaves checking without
  // waiting for an account change.
  refreshAccountStatus();
}

void CloudSyncStatus::refreshAccountStatus() {
  const std::weak_ptr<CloudSyncStatus> weakSelf = weak_from_this();
  MainThread& mainThread = mainThread_;
  backend_->requestAccountStatus([weakSelf, &mainThread](std::optional<platform::CloudAccountStatus> status) {
    // An answer given on the main thread (the system without a cloud service answers
    // at once) is applied right away, so the first import is settled from the start.
    if (mainThread.isCurrent()) {
      if (const auto self = weakSelf.lock()) self->applyAccountStatus(status);
      return;
    }
    mainThread.postWeak(weakSelf, [status](CloudSyncStatus& self) { self.applyAccountStatus(status); });
  });
}

void CloudSyncStatus::applyAccountStatus(std::optional<platform::CloudAccountStatus> status) {
  publish(progress_.afterAccountStatus(status));
  // Logged after publishing, so the logged state is the new one.
  AppLog::Category::logAccountStatus(cloudAccountStatusName(status), cloudSyncStateName(progress_.state));
}

void CloudSyncStatus::handle(const std::optional<platform::CloudSyncEvent>& event) {
  const auto outcome = progress_.afterEvent(event);
  if (outcome.failure) {
    // The message is built inside a lambda, so its strings are assembled only when the logger
    // calls it.
    AppLog::Category::general().log(AppLog::Level::error, [&] {
      return "cloud " + std::string(cloudSyncEventTypeName(event->type)) +
             " failed: " + outcome.failure->localizedDescription;
    });
  }
  publish(outcome.progress);
  if (!outcome.mergesDuplicates) return;
  // The merge is skipped when the container has gone away or was never set.
  if (const auto container = modelContainer_.lock()) {
    // It saves and logs by itself; the count is not needed here.
    RadioStation::mergeDuplicates(container->mainContext());
  }
}

void CloudSyncStatus::publish(CloudSyncProgress next) {
  // progress_ is replaced before any signal fires, so slots read the new values; each signal fires
  // only if its field actually changed.
  const CloudSyncProgress previous = std::exchange(progress_, next);
  if (previous.state != next.state) Q_EMIT stateChanged();
  if (previous.isFirstImportSettled != next.isFirstImportSettled) Q_EMIT firstImportSettledChanged();
}

void CloudSyncStatus::waitForFirstImport(std::chrono::milliseconds timeout, std::function<void(bool settled)> done) {
  // Even an immediate answer is posted rather than called here, so done always runs after this
  // returns and reads the flag at that moment.
  if (progress_.isFirstImportSettled || timeout <= std::chrono::milliseconds::zero()) {
    mainThread_.postWeak(weak_from_this(), [done = std::move(done)](CloudSyncStatus& self) {
      if (done) done(self.isFirstImportSettled());
    });
    return;
  }
  // Ids start at 1 and only grow, so a poll can find exactly its own wait, or nothing once that
  // wait is gone.
  const std::uint64_t waitID = nextWaitID_++;
  const std::weak_ptr<CloudSyncStatus> weakSelf = weak_from_this();
  FirstImportWait wait{mainThread_.clock().now() + timeout, std::move(done), {}};
  // The wait is looked at every kFirstImportPollInterval. With a 1000 ms timeout that makes about
  // four looks before done(false).
  wait.poll = mainThread_.postRepeating(kFirstImportPollInterval, [weakSelf, waitID] {
    if (const auto self = weakSelf.lock()) self->lookAtFirstImport(waitID);
  });
  firstImportWaits_.emplace(waitID, std::move(wait));
}

void CloudSyncStatus::lookAtFirstImport(std::uint64_t waitID) {
  const auto found = firstImportWaits_.find(waitID);
  if (found == firstImportWaits_.end()) return;
  // The deadline is on the monotonic clock: a change of the system date must neither
  // end the wait early nor keep it going.
  if (!progress_.isFirstImportSettled && mainThread_.clock().now() < found->second.deadline) return;
  auto done = std::move(found->second.done);
  firstImportWaits_.erase(found);  // cancels this repeating look from inside it
  // done runs after the entry is erased, so a new wait started from inside it does not meet this
  // one.
  if (done) done(progress_.isFirstImportSettled);
}

void CloudSyncStatus::setModelContainer(const std::shared_ptr<ModelContainer>& container) {
  // Held weakly, so the status does not keep the store alive.
  modelContainer_ = container;
}

void CloudSyncStatus::setSettingsSync(std::shared_ptr<ListenerSettingsSync> settingsSync) {
  settingsSync_ = std::move(settingsSync);
}

}  // namespace tovalune
