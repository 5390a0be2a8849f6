#pragma once

// Mirrors the player's state into the desktop's Now Playing display: station, song,
// playback state, elapsed time and artwork; and routes the desktop's transport commands to
// the handlers its owner gives. It does not watch the player: the owner calls update()
// whenever something shown may have changed. One for the whole run; main thread only.

#include "concurrency/clock.h"
#include "concurrency/main_thread.h"
#include "net/url.h"
#include "platform/mpris/now_playing_center.h"
#include "recognition/artwork/placeholder_artwork_layout.h"
#include "recognition/nowplaying/now_playing_artwork_request.h"
#include "recognition/nowplaying/now_playing_artwork_sources.h"
#include "recognition/nowplaying/now_playing_input.h"
#include "recognition/nowplaying/placeholder_artwork_renderer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovalune::recognition {

class NowPlayingArtworkLoad;

class NowPlayingPublisher {
public:
    // Reads the player's current state.
    using PlayerReader = std::function<NowPlayingInput()>;
    using ArtworkRequest = NowPlayingArtworkRequest;

    // Where artwork comes from when the song has none.
    struct FallbackArtwork {
        // The logo address of the station being shown.
        std::function<std::optional<net::Url>()> stationLogoURL;
        // The appearance in effect.
        std::function<ColorScheme()> colorScheme;
        // The device pixel ratio of the screen the desktop shows Now Playing on, at which
        // the placeholder is drawn; 1 when not given.
        std::function<double()> displayScale{};
    };

    // The transport commands. An empty next or previous handler leaves that command off.
    struct Commands {
        std::function<void()> play;
        std::function<void()> pause;
        std::function<void()> togglePlayPause;
        std::function<void()> nextStation;
        std::function<void()> previousStation;
    };

    struct Services {
        platform::NowPlayingCenter& center;
        NowPlayingArtworkSources& artworkSources;
        MainThread& mainThread;
        // Elapsed time is measured from the player's wall-clock start.
        const WallClock& clock;
    };

    // `appName` is shown as the artist while no song is known.
    NowPlayingPublisher(PlayerReader player, std::string appName, Services services);
    // Leaves the registered handlers in place; a running artwork load's result is dropped.
    ~NowPlayingPublisher();

    NowPlayingPublisher(const NowPlayingPublisher&) = delete;
    NowPlayingPublisher& operator=(const NowPlayingPublisher&) = delete;

    void setFallbackArtwork(std::optional<FallbackArtwork> fallback);

    // Replaces the handlers registered before. Each runs as a main-thread task after the
    // desktop's request has been answered.
    void configureRemoteCommands(Commands commands);

    // Republishes everything from the player's current state, starting a new artwork load
    // when what the artwork is made from changed.
    void update();

private:
    void refreshArtwork(const NowPlayingInput& input);
    ArtworkRequest currentArtworkRequest(const NowPlayingInput& input) const;
    double placeholderScale() const;
    void artworkLoaded(NowPlayingArtworkLoad& load, std::optional<QImage> image);

    PlayerReader player_;
    std::string appName_;
    Services services_;
    std::vector<platform::RemoteCommandTarget> remoteCommandTargets_;
    // Outlives the loads, which draw their placeholders with it.
    PlaceholderArtworkRenderer placeholderRenderer_;
    std::shared_ptr<NowPlayingArtworkLoad> artworkLoadTask_;
    std::optional<ArtworkRequest> artworkRequest_;
    std::shared_ptr<const platform::NowPlayingArtwork> artwork_;
    std::optional<FallbackArtwork> fallbackArtwork_;
};

} // namespace tovalune::recognition
