/*
 * Holds at most one pending focus request and signals every change; consume clears it only while
 * it equals the given request, so a request posted meanwhile survives.
 */
#include "history/playback_history_navigation.h"

#include <utility>

namespace tovalune {

void PlaybackHistoryNavigation::setFocusRequest(std::optional<FocusRequest> request) {
  focusRequest_ = std::move(request);
  Q_EMIT focusRequestChanged();
}

void PlaybackHistoryNavigation::post(const platform::PersistentIdentifier& trackID) {
  setFocusRequest(FocusRequest{trackID, QUuid::createUuid()});
}

void PlaybackHistoryNavigation::consume(const FocusRequest& request) {
  if (focusRequest_ != request) return;
  setFocusRequest(std::nullopt);
}

}  // namespace tovalune
