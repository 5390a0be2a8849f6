#pragma once

// The desktop's Now Playing display and its media keys, as the program sees them: an
// information centre that shows one item (title, artist, subtitle, artwork, elapsed time
// and rate) with a playback state, and a remote-command centre that routes the five
// transport commands to registered handlers. Main thread only.

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovalune::platform {

enum class NowPlayingPlaybackState { playing, paused, stopped };

// A picture shown with the item. Shared and immutable: the same object published again
// is the same picture, so a centre may keep what it derived from it (a file, a texture).
struct NowPlayingArtwork {
    QImage image;
};

// The item shown. Texts are UTF-8; invalid sequences are the centre's to replace.
struct NowPlayingInfo {
    std::string title;
    std::string artist;
    std::string albumTitle;
    bool isLiveStream = true;
    // Seconds into the item when it was published; the display extrapolates with the rate.
    double elapsedPlaybackTime = 0;
    double playbackRate = 0;
    double defaultPlaybackRate = 1;
    std::shared_ptr<const NowPlayingArtwork> artwork;
};

enum class RemoteCommand { play, pause, togglePlayPause, nextTrack, previousTrack };

// Opaque token naming one registered handler.
using RemoteCommandTarget = std::uint64_t;

class NowPlayingCenter {
public:
    virtual ~NowPlayingCenter() = default;

    // None clears the display.
    virtual void setNowPlayingInfo(std::optional<NowPlayingInfo> info) = 0;
    virtual void setPlaybackState(NowPlayingPlaybackState state) = 0;

    // A disabled command is not offered to the desktop and runs no handler.
    virtual void setCommandEnabled(RemoteCommand command, bool enabled) = 0;
    // Handlers run on the main thread, after the desktop's request has been answered.
    virtual RemoteCommandTarget addCommandTarget(RemoteCommand command, std::function<void()> handler) = 0;
    // Removing a token that is not registered with `command` does nothing.
    virtual void removeCommandTarget(RemoteCommand command, RemoteCommandTarget target) = 0;
};

} // namespace tovalune::platform
