/*
 * Mirrors a player snapshot into the platform's Now Playing center and keeps its artwork in step.
 * update() reads the player, lets refreshArtwork compare the artwork request made from that
 * snapshot with the last one and start a new asynchronous load when it differs, then publishes the
 * info row and the playback state. A finished load reports through artworkLoaded, which keeps the
 * image only while its request is still current and calls update() again so the image shows.
 * configureRemoteCommands works apart from this path: it swaps the center's command targets for
 * wrappers that post each handler to the main thread.
 */
#include "recognition/nowplaying/now_playing_publisher.h"

#include "recognition/nowplaying/now_playing_artwork_load.h"
#include "recognition/nowplaying/now_playing_display.h"

#include <array>
#include <utility>

namespace tovalune::recognition {

using platform::RemoteCommand;

namespace {

// The commands that configureRemoteCommands unregisters from every old target and whose enabled
// state it sets on each call.
constexpr std::array kAllCommands{RemoteCommand::play, RemoteCommand::pause, RemoteCommand::togglePlayPause,
                                  RemoteCommand::nextTrack, RemoteCommand::previousTrack};

} // namespace

NowPlayingPublisher::NowPlayingPublisher(PlayerReader player, std::string appName, Services services)
    : player_(std::move(player)),
      appName_(std::move(appName)),
      services_(services),
      placeholderRenderer_(services.mainThread)
{
}

NowPlayingPublisher::~NowPlayingPublisher() = default;

void NowPlayingPublisher::setFallbackArtwork(std::optional<FallbackArtwork> fallback)
{
    fallbackArtwork_ = std::move(fallback);
}

void NowPlayingPublisher::configureRemoteCommands(Commands commands)
{
    platform::NowPlayingCenter& center = services_.center;
    // Each old target is removed from all five commands first, so a second call leaves no earlier
    // handler registered.
    for (platform::RemoteCommandTarget target : remoteCommandTargets_)
        for (RemoteCommand command : kAllCommands)
            center.removeCommandTarget(command, target);

    const std::array<std::pair<RemoteCommand, std::function<void()>>, kAllCommands.size()> handlers{{
        {RemoteCommand::play, std::move(commands.play)},
        {RemoteCommand::pause, std::move(commands.pause)},
        {RemoteCommand::togglePlayPause, std::move(commands.togglePlayPause)},
        {RemoteCommand::nextTrack, std::move(commands.nextStation)},
        {RemoteCommand::previousTrack, std::move(commands.previousStation)},
    }};
    std::vector<platform::RemoteCommandTarget> targets;
    for (const auto& [command, handler] : handlers) {
        // Play, pause and toggle are always enabled, and an empty handler for them does nothing
        // when posted; next and previous are enabled only when a handler is given.
        const bool optional = command == RemoteCommand::nextTrack || command == RemoteCommand::previousTrack;
        const bool enabled = !optional || static_cast<bool>(handler);
        center.setCommandEnabled(command, enabled);
        if (!enabled)
            continue;
        // Holds neither the publisher nor its owner: the owner's handlers guard themselves.
        targets.push_back(center.addCommandTarget(
            command, [&mainThread = services_.mainThread, handler] {
                // The handler is copied into the posted task, so the desktop's callback returns
                // before the handler runs.
                mainThread.post([handler] {
                    if (handler)
                        handler();
                });
            }));
    }
    remoteCommandTargets_ = std::move(targets);
}

void NowPlayingPublisher::update()
{
    const NowPlayingInput input = player_();
    refreshArtwork(input);

    const NowPlayingDisplay display = nowPlayingDisplay(input);
    if (display.row) {
        std::shared_ptr<const platform::NowPlayingArtwork> shownArtwork;
        // The image is shown only when it was loaded for the request that matches this snapshot;
        // otherwise the row is published without artwork.
        if (artwork_ && artworkRequest_ == currentArtworkRequest(input))
            shownArtwork = artwork_;
        services_.center.setNowPlayingInfo(
            nowPlayingInfo(input, *display.row, appName_, services_.clock.now(), std::move(shownArtwork)));
    } else {
        // With no row to show, the published info is cleared; the playback state below is still
        // set.
        services_.center.setNowPlayingInfo(std::nullopt);
    }
    services_.center.setPlaybackState(display.state);
}

void NowPlayingPublisher::refreshArtwork(const NowPlayingInput& input)
{
    ArtworkRequest request = currentArtworkRequest(input);
    // An unchanged request keeps the running load or the loaded image, so repeated updates during
    // one song start nothing.
    if (artworkRequest_ == request)
        return;
    // The old load and image are dropped before the new request is recorded, so the previous
    // song's artwork is not published while the new one loads.
    artworkLoadTask_.reset();
    artworkRequest_ = request;
    artwork_.reset();
    // With no track artwork, no logo and no seed there is nothing to draw from; the request is
    // still recorded, so the same empty request starts no load next time.
    if (!request.trackArtworkURL && !request.stationLogoURL && !request.seed)
        return;
    artworkLoadTask_ = NowPlayingArtworkLoad::make(
        std::move(request), services_.artworkSources, placeholderRenderer_, placeholderScale(),
        [this](NowPlayingArtworkLoad& load, std::optional<QImage> image) { artworkLoaded(load, std::move(image)); });
    // If start() were called here and reported at once, artworkLoaded would call update() from
    // inside update(); posting avoids that, and the weak pointer skips a load replaced before the
    // task runs.
    services_.mainThread.post([weak = std::weak_ptr<NowPlayingArtworkLoad>(artworkLoadTask_)] {
        if (const std::shared_ptr<NowPlayingArtworkLoad> load = weak.lock())
            load->start();
    });
}

NowPlayingPublisher::ArtworkRequest NowPlayingPublisher::currentArtworkRequest(const NowPlayingInput& input) const
{
    ArtworkRequest request;
    request.trackArtworkURL = input.currentTrackArtworkURL;
    // Without fallback artwork only the track's own URL counts; the logo, seed and colour scheme
    // stay empty.
    if (!fallbackArtwork_)
        return request;
    const std::optional<std::string> stationName = shownStationName(input);
    // A directory preview is no stored station: the owner's logo would be another station's.
    if (!input.isPreviewing && fallbackArtwork_->stationLogoURL)
        request.stationLogoURL = fallbackArtwork_->stationLogoURL();
    // The placeholder's seed is the track title, else the shown station name: title "X" on station
    // "Y" seeds with "X".
    request.seed = input.currentTrackTitle ? input.currentTrackTitle : stationName;
    if (fallbackArtwork_->colorScheme)
        request.colorScheme = fallbackArtwork_->colorScheme();
    return request;
}

double NowPlayingPublisher::placeholderScale() const
{
    // The callback's ratio is clamped to 1 through 4: 2.5 stays 2.5, 6 gives 4, 0.5 gives 1.
    constexpr double kMinScale = 1;
    constexpr double kMaxScale = 4;
    if (!fallbackArtwork_ || !fallbackArtwork_->displayScale)
        return kMinScale;
    const double scale = fallbackArtwork_->displayScale();
    // NaN fails both tests and takes the plain scale.
    return scale >= kMinScale && scale <= kMaxScale ? scale : (scale > kMaxScale ? kMaxScale : kMinScale);
}

void NowPlayingPublisher::artworkLoaded(NowPlayingArtworkLoad& load, std::optional<QImage> image)
{
    // A released load never reports, so only a changed request can make this one stale.
    if (&load != artworkLoadTask_.get() || artworkRequest_ != load.request())
        return;
    // The load is finished and released; a missing or zero-sized image leaves artwork_ empty, so
    // the row stays without artwork.
    artworkLoadTask_.reset();
    if (!image || image->width() <= 0 || image->height() <= 0)
        return;
    // update() republishes with the new image; unless the player's state changed meanwhile, the
    // request is the same and no new load starts.
    artwork_ = std::make_shared<const platform::NowPlayingArtwork>(platform::NowPlayingArtwork{std::move(*image)});
    update();
}

} // namespace tovalune::recognition
