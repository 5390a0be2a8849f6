#pragma once

// The cloud mirror of the object store as the sync status sees it: the account status
// on request, and announcements of account changes and of mirror events. Handlers may
// be called on any thread; the caller hops to its own.

#include <functional>
#include <memory>
#include <optional>

#include "platform/cloud/cloud_account_status.h"
#include "platform/cloud/cloud_observation.h"
#include "platform/cloud/cloud_sync_event.h"

namespace tovalune::platform {

class CloudSyncBackend {
 public:
  // None: the query failed.
  using AccountStatusHandler = std::function<void(std::optional<CloudAccountStatus>)>;
  using AccountChangeHandler = std::function<void()>;
  // None: the announcement carried no event.
  using EventHandler = std::function<void(std::optional<CloudSyncEvent>)>;

  virtual ~CloudSyncBackend() = default;

  // Asks for the account status; `done` runs once with the answer, maybe before this
  // returns.
  virtual void requestAccountStatus(AccountStatusHandler done) = 0;
  virtual CloudObservation observeAccountChanges(AccountChangeHandler handler) = 0;
  virtual CloudObservation observeEvents(EventHandler handler) = 0;
};

// The backend of this system.
std::shared_ptr<CloudSyncBackend> makeSystemCloudSyncBackend();

// Whether this system has a cloud service that the store could be mirrored to.
bool systemHasCloudSync();

}  // namespace tovalune::platform
