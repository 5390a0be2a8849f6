/*
 * Names for the log, texts for the Settings window, and the pure transitions of CloudSyncProgress
 * that CloudSyncStatus applies.
 */
#include "library/cloud_sync_progress.h"

namespace tovalune {

std::string_view cloudSyncStateName(CloudSyncState state) {
  switch (state) {
    case CloudSyncState::off:
      return "off";
    case CloudSyncState::checking:
      return "checking";
    case CloudSyncState::syncing:
      return "syncing";
    case CloudSyncState::notSignedIn:
      return "notSignedIn";
    case CloudSyncState::unavailable:
      return "unavailable";
  }
  // Reached only for a value outside the listed enumerators.
  return "unavailable";
}

std::string_view cloudAccountStatusName(std::optional<platform::CloudAccountStatus> status) {
  using platform::CloudAccountStatus;
  // No status at all means the account query itself failed.
  if (!status) return "queryFailed";
  switch (*status) {
    case CloudAccountStatus::couldNotDetermine:
      return "couldNotDetermine";
    case CloudAccountStatus::available:
      return "available";
    case CloudAccountStatus::restricted:
      return "restricted";
    case CloudAccountStatus::noAccount:
      return "noAccount";
    case CloudAccountStatus::temporarilyUnavailable:
      return "temporarilyUnavailable";
  }
  return "unknown";
}

std::string_view cloudSyncEventTypeName(platform::CloudSyncEventType type) {
  switch (type) {
    case platform::CloudSyncEventType::setup:
      return "setup";
    case platform::CloudSyncEventType::importing:
      return "import";
    case platform::CloudSyncEventType::exporting:
      return "export";
  }
  return "unknown";
}

std::string_view cloudSyncStatusText(CloudSyncState state) {
  switch (state) {
    case CloudSyncState::off:
      return "Off on this Mac. Stations and history already in iCloud stay there.";
    case CloudSyncState::checking:
      return "Checking iCloud\u2026";
    case CloudSyncState::syncing:
      return "Syncing with iCloud";
    case CloudSyncState::notSignedIn:
      return "Not signed in to iCloud";
    case CloudSyncState::unavailable:
      return "iCloud is unavailable";
  }
  return "iCloud is unavailable";
}

CloudSyncProgress CloudSyncProgress::initial(bool syncEnabledForThisLaunch) {
  // When sync runs, the first import starts unsettled so that the first-run waits hold until it
  // finishes; when sync is off, nothing is waited for.
  return syncEnabledForThisLaunch ? CloudSyncProgress{CloudSyncState::checking, false}
                                  : CloudSyncProgress{CloudSyncState::off, true};
}

CloudSyncProgress CloudSyncProgress::afterAccountStatus(std::optional<platform::CloudAccountStatus> status) const {
  // An available account keeps the settled flag as it was.
  if (status == platform::CloudAccountStatus::available) {
    // The first import is still to come.
    return {CloudSyncState::syncing, isFirstImportSettled};
  }
  // Without an account no import can come, so the first import counts as settled and the waits
  // end.
  if (status == platform::CloudAccountStatus::noAccount) return {CloudSyncState::notSignedIn, true};
  // Every other status, and a failed query, makes sync unavailable and settles the first import.
  return {CloudSyncState::unavailable, true};
}

CloudSyncEventOutcome CloudSyncProgress::afterEvent(
    const std::optional<platform::CloudSyncEvent>& event) const {
  // An announcement without an event, or an event that has not ended, leaves the progress as it is
  // and asks for no merge.
  if (!event || !event->endDate) return {*this, false, std::nullopt};
  const bool isImport = event->type == platform::CloudSyncEventType::importing;
  CloudSyncProgress next = *this;
  // Every finished import settles the first import, failed or not.
  if (isImport) next.isFirstImportSettled = true;
  if (event->error) {
    // A not-authenticated error means notSignedIn; any other error means unavailable. A failed
    // import still settles the first import, as set above.
    next.state = event->error->isNotAuthenticated() ? CloudSyncState::notSignedIn : CloudSyncState::unavailable;
    return {next, false, event->error};
  }
  // Only an account change leaves notSignedIn.
  if (event->succeeded && next.state != CloudSyncState::notSignedIn) next.state = CloudSyncState::syncing;
  // A merge is requested for any finished import without an error, even one that did not succeed.
  // For example, an import that ends cleanly while the state is notSignedIn keeps notSignedIn but
  // still asks for a merge.
  return {next, isImport, std::nullopt};
}

}  // namespace tovalune
