#pragma once

// Where playback returns when a directory preview ends: the station that was wanted or
// playing when the first of a run of previews started, and whether it should play again.

#include <optional>

#include "platform/store/persistent_identifier.h"

namespace tovalune {

class PreviewReturn {
public:
    // Remembered only when no preview runs: a second preview keeps the first one's place.
    void remember(bool isPreviewing, const std::optional<platform::PersistentIdentifier>& desired,
                  const std::optional<platform::PersistentIdentifier>& current,
                  const std::optional<platform::PersistentIdentifier>& last, bool isPlaying)
    {
        if (isPreviewing)
            return;
        stationID_ = desired ? desired : (current ? current : last);
        shouldResume_ = desired.has_value() || isPlaying;
    }

    // The station to play again, or none; forgets both either way.
    std::optional<platform::PersistentIdentifier> take()
    {
        std::optional<platform::PersistentIdentifier> station = shouldResume_ ? stationID_ : std::nullopt;
        clear();
        return station;
    }

    void clear()
    {
        stationID_.reset();
        shouldResume_ = false;
    }

private:
    std::optional<platform::PersistentIdentifier> stationID_;
    bool shouldResume_ = false;
};

} // namespace tovalune
