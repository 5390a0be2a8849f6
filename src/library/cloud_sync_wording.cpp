/*
 * Maps each cloud sync state to the suffix for deletion wording, which is empty when sync is off
 * or unavailable.
 */
#include "library/cloud_sync_wording.h"

namespace tovalune {

std::string_view onAllDevicesSuffix(CloudSyncState state) {
  switch (state) {
    case CloudSyncState::checking:
    case CloudSyncState::syncing:
    case CloudSyncState::notSignedIn:
      return " on all your devices";
    case CloudSyncState::off:
    case CloudSyncState::unavailable:
      return "";
  }
  // A state value outside the listed cases gets no suffix.
  return "";
}

}  // namespace tovalune
