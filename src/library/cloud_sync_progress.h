#pragma once

// What the store's cloud mirror is doing, as a plain value, and how account answers and
// mirror events change it. CloudSyncStatus applies these on the main thread.

#include <optional>
#include <string_view>

#include "platform/cloud/cloud_account_status.h"
#include "platform/cloud/cloud_sync_event.h"

namespace tovalune {

enum class CloudSyncState { off, checking, syncing, notSignedIn, unavailable };

// "off", "checking", "syncing", "notSignedIn", "unavailable" (for the log).
std::string_view cloudSyncStateName(CloudSyncState state);
// "available", "noAccount", "restricted", "temporarilyUnavailable", "couldNotDetermine",
// "unknown" for a number not listed, "queryFailed" for none (for the log).
std::string_view cloudAccountStatusName(std::optional<platform::CloudAccountStatus> status);
// "setup", "import", "export" (for the log).
std::string_view cloudSyncEventTypeName(platform::CloudSyncEventType type);
// The one-line text the Settings window shows.
std::string_view cloudSyncStatusText(CloudSyncState state);

struct CloudSyncEventOutcome;

struct CloudSyncProgress {
  CloudSyncState state = CloudSyncState::off;
  // True once the first import has finished or sync cannot run; never false again.
  bool isFirstImportSettled = true;

  // `checking` and unsettled when sync runs this launch; else `off` and settled.
  static CloudSyncProgress initial(bool syncEnabledForThisLaunch);

  // None: the account-status query failed.
  CloudSyncProgress afterAccountStatus(std::optional<platform::CloudAccountStatus> status) const;

  // None: the announcement carried no event.
  CloudSyncEventOutcome afterEvent(const std::optional<platform::CloudSyncEvent>& event) const;

  friend bool operator==(const CloudSyncProgress&, const CloudSyncProgress&) = default;
};

struct CloudSyncEventOutcome {
  CloudSyncProgress progress;
  // A finished import without an error: merge the stations it may have duplicated.
  bool mergesDuplicates = false;
  // A finished event with an error, to be logged.
  std::optional<platform::CloudSyncError> failure;
};

}  // namespace tovalune
