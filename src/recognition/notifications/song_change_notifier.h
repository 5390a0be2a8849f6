#pragma once

// What the status bar needs of the song-change notifications: announce a history entry
// that was written or replaced. A recording fake stands in for it in the shell's tests.

namespace tovalune {
class PlayedTrack;
}

namespace tovalune::recognition {

class SongChangeNotifier {
public:
    virtual ~SongChangeNotifier() = default;

    // Posts the entry's notification when the listener wants them; never reports a failure.
    virtual void notify(const PlayedTrack& entry) = 0;
};

} // namespace tovalune::recognition
