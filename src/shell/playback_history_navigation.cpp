/*
 * Stores the history window's focus request and signals every change, including clearing it.
 */
#include "shell/playback_history_navigation.h"

#include <utility>

namespace tovalune {

void PlaybackHistoryNavigation::setFocusRequest(std::optional<FocusRequest> request)
{
    focusRequest_ = std::move(request);
    Q_EMIT focusRequestChanged();
}

} // namespace tovalune
