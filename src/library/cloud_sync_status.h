#pragma once

// The one shared view of the store's cloud mirror: whether it runs this launch, what it
// is doing (a state with a one-line text for the Settings window), and whether the first
// import from the cloud has settled, which the first-run windows wait for a bounded time
// so that stations arriving from another device can skip them. After every import that
// ends without an error it merges the duplicate stations the import may have made.
//
// Lives on the main thread: call it there; its signals are emitted there, after the
// change. Backend answers and announcements may come on any thread; they are applied
// on the main thread in the order they arrive.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "concurrency/main_thread.h"
#include "concurrency/scheduled_task.h"
#include "library/cloud_sync_progress.h"
#include "library/launch_mode.h"
#include "platform/cloud/cloud_observation.h"
#include "platform/cloud/cloud_sync_backend.h"

namespace tovalune::platform {
class UserDefaults;
}

namespace tovalune {

class ListenerSettingsSync;
class ModelContainer;

class CloudSyncStatus final : public QObject, public std::enable_shared_from_this<CloudSyncStatus> {
  Q_OBJECT

  struct ConstructionKey {};

 public:
  using State = CloudSyncState;

  // The cloud container that mirrors the store.
  static constexpr std::string_view kContainerIdentifier = "iCloud.io.quorvane.Sorrelkin";
  // How often a first-import wait looks at the flag.
  static constexpr std::chrono::milliseconds kFirstImportPollInterval{250};

  // With sync on for this launch: `checking`, watching the backend's account changes and
  // events, and asking for the account status at once. With sync off: `off`, settled,
  // and the backend is never used. `mainThread` must outlive the status.
  static std::shared_ptr<CloudSyncStatus> make(MainThread& mainThread,
                                               std::shared_ptr<platform::CloudSyncBackend> backend,
                                               bool syncEnabledForThisLaunch);

  // The run's one status. The first call makes it, on the main thread, with this
  // system's cloud backend; later calls return it and ignore their arguments.
  static CloudSyncStatus& shared(MainThread& mainThread, const LaunchMode& launch);
  // The status made by the call above; throws std::logic_error before that call.
  static CloudSyncStatus& shared();

  // "iCloudSyncEnabled": absent or not a Bool means on.
  static bool isSyncPreferenceEnabled(const platform::UserDefaults& defaults);
  // Decided once per process (see LaunchMode::thisLaunch); any thread.
  static bool isSyncEnabledForThisLaunch(const platform::UserDefaults& standardDefaults);

  CloudSyncStatus(ConstructionKey, MainThread& mainThread, std::shared_ptr<platform::CloudSyncBackend> backend,
                  CloudSyncProgress initial);
  ~CloudSyncStatus() override;

  State state() const { return progress_.state; }
  bool isFirstImportSettled() const { return progress_.isFirstImportSettled; }
  std::string_view statusText() const { return cloudSyncStatusText(progress_.state); }

  // Calls `done` on the main thread, after this returns, with the final value of the
  // first-import flag: true soon after the first import settles (at the next look, at
  // most kFirstImportPollInterval later), false once `timeout` has passed on the main
  // thread's monotonic clock. Waits end unanswered when the status goes away; callers
  // that may go first guard `done` themselves.
  void waitForFirstImport(std::chrono::milliseconds timeout, std::function<void(bool settled)> done);

  // The container whose duplicates are merged after an import; held weakly.
  void setModelContainer(const std::shared_ptr<ModelContainer>& container);
  std::shared_ptr<ModelContainer> modelContainer() const { return modelContainer_.lock(); }

  // Kept here so the settings mirror lives as long as the program.
  void setSettingsSync(std::shared_ptr<ListenerSettingsSync> settingsSync);
  const std::shared_ptr<ListenerSettingsSync>& settingsSync() const { return settingsSync_; }

 Q_SIGNALS:
  void stateChanged();
  void firstImportSettledChanged();

 private:
  void startObserving();
  void refreshAccountStatus();
  void applyAccountStatus(std::optional<platform::CloudAccountStatus> status);
  void handle(const std::optional<platform::CloudSyncEvent>& event);
  void publish(CloudSyncProgress next);
  void lookAtFirstImport(std::uint64_t waitID);

  struct FirstImportWait {
    std::chrono::nanoseconds deadline;
    std::function<void(bool)> done;
    ScheduledTask poll;
  };

  MainThread& mainThread_;
  const std::shared_ptr<platform::CloudSyncBackend> backend_;
  CloudSyncProgress progress_;
  std::weak_ptr<ModelContainer> modelContainer_;
  std::shared_ptr<ListenerSettingsSync> settingsSync_;
  platform::CloudObservation accountChanges_;
  platform::CloudObservation events_;
  std::map<std::uint64_t, FirstImportWait> firstImportWaits_;
  std::uint64_t nextWaitID_ = 1;
};

}  // namespace tovalune
