#pragma once

// The cloud mirror of a system without a cloud account service (the Linux build): the
// account status cannot be determined, answered at once, and there are never account
// changes or mirror events.

#include "platform/cloud/cloud_sync_backend.h"

namespace tovalune::platform {

class UnavailableCloudSyncBackend final : public CloudSyncBackend {
 public:
  // Calls `done` before returning, with couldNotDetermine.
  void requestAccountStatus(AccountStatusHandler done) override;
  CloudObservation observeAccountChanges(AccountChangeHandler handler) override;
  CloudObservation observeEvents(EventHandler handler) override;
};

}  // namespace tovalune::platform
