#pragma once

// Wording that depends on whether deletions reach the listener's other devices.

#include <string_view>

#include "library/cloud_sync_progress.h"

namespace tovalune {

// " on all your devices" while the cloud mirror runs or may run (checking, syncing, not
// signed in); empty when sync is off or unavailable.
std::string_view onAllDevicesSuffix(CloudSyncState state);

}  // namespace tovalune
