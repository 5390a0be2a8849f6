/*
 * Answers every status request at once with couldNotDetermine. It hands back inert handles that
 * drop their handlers, and reports that the system has no cloud sync.
 */
#include "platform/cloud/unavailable_cloud_sync_backend.h"

namespace tovalune::platform {

void UnavailableCloudSyncBackend::requestAccountStatus(AccountStatusHandler done) {
  // An empty handler is allowed.
  if (done) done(CloudAccountStatus::couldNotDetermine);
}

CloudObservation UnavailableCloudSyncBackend::observeAccountChanges(AccountChangeHandler) { return {}; }

CloudObservation UnavailableCloudSyncBackend::observeEvents(EventHandler) { return {}; }

bool systemHasCloudSync() { return false; }

std::shared_ptr<CloudSyncBackend> makeSystemCloudSyncBackend() {
  return std::make_shared<UnavailableCloudSyncBackend>();
}

}  // namespace tovalune::platform
