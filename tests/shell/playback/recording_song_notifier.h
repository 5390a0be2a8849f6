#pragma once

// A song-change notifier that only remembers which entries it was asked to announce.

#include <memory>
#include <string>
#include <vector>

#include "library/played_track.h"
#include "recognition/notifications/song_change_notifier.h"

namespace tovalune::test {

class RecordingSongNotifier final : public recognition::SongChangeNotifier {
public:
    // `titles` must outlive the notifier.
    explicit RecordingSongNotifier(std::vector<std::string>& titles) : titles_(titles) {}

    void notify(const PlayedTrack& entry) override { titles_.push_back(entry.displayTitle()); }

private:
    std::vector<std::string>& titles_;
};

} // namespace tovalune::test
