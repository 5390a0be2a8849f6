/*
 * Runs the player's lifecycle: play and playPreview check the URL and hand it to start. start
 * tears down the previous playback, advances the generations, builds a fresh recogniser, resolver,
 * tap, proxy and platform player, then publishes the new state. stop and fail take everything down
 * and publish the end state. tearDownPlayback is shared by all three, so resources are released in
 * one order, and every field change goes through publish.
 */
#include "playback/player/radio_player.h"

#include <utility>

#include "library/log/app_log.h"
#include "library/radio_station.h"
#include "playback/player/hls_timed_metadata_tap.h"
#include "playback/player/paced_title_log.h"
#include "playback/player/radio_player_anchor.h"

namespace tovalune {

// Callbacks hold the anchor weakly; it points back at this player until the destructor resets it.
RadioPlayer::RadioPlayer(MainThread& mainThread, Services services, QObject* parent)
    : QObject(parent)
    , mainThread_(mainThread)
    , services_(std::move(services))
    , broadcastRecorder_(std::make_unique<BroadcastRecorder>(mainThread, services_.recording))
    , titleLog_(mainThread)
    , anchor_(std::make_shared<Anchor>(Anchor{this}))
{
}

RadioPlayer::~RadioPlayer()
{
    // Callbacks still under way find no player from here on.
    anchor_.reset();
    // Writes any title the pacer still holds, so it is logged and not lost with the player.
    titleLog_.end();
}

void RadioPlayer::play(const RadioStation& station)
{
    // Captured before publish overwrites currentStreamURL_; start compares against it, because the
    // field already equals the new URL by then.
    const std::optional<net::Url> previousStreamURL = currentStreamURL_;
    publish(isPreviewing_, false, &RadioPlayer::isPreviewingChanged);
    const std::optional<net::Url> url = station.streamURL();
    publish(currentStreamURL_, url, &RadioPlayer::currentStreamURLChanged);
    // A URL alone is not enough: the station must also report it playable. On failure,
    // currentStreamURL_ keeps the URL just published.
    if (station.hasPlayableStreamURL() && url) {
        start(station.name(), *url, station.persistentModelID(), true, station.titlesOftenDisputed(),
              previousStreamURL);
    } else {
        fail(station.name(), std::string(kInvalidStreamURLMessage));
    }
}

void RadioPlayer::playPreview(const std::string& name, const net::Url& url)
{
    const std::optional<net::Url> previousStreamURL = currentStreamURL_;
    publish(isPreviewing_, true, &RadioPlayer::isPreviewingChanged);
    publish(currentStreamURL_, url, &RadioPlayer::currentStreamURLChanged);
    // Lowercased, so "HTTPS" and "Http" pass too. A preview passes no station ID and does not
    // become the last station.
    const std::string scheme = url.schemeLowercased();
    if (scheme == "http" || scheme == "https")
        start(name, url, std::nullopt, false, false, previousStreamURL);
    else
        fail(name, std::string(kInvalidStreamURLMessage));
}

void RadioPlayer::stop()
{
    // The recording is finished before the playback it captures is torn down; the recorder then
    // waits for the next start.
    broadcastRecorder_->stopIfRecording();
    broadcastRecorder_->setAvailability(BroadcastRecordingAvailability::unavailable(
        std::string(BroadcastRecordingAvailability::kStartPlayingReason)));
    tearDownPlayback();
    // Bumped after teardown so deliveries of the old generation are dropped; the platform player
    // is released only after its proxy stopped.
    ++playbackGeneration_;
    player_.reset();

    publish(currentStationID_, std::nullopt, &RadioPlayer::currentStationIDChanged);
    publish(currentStationName_, std::nullopt, &RadioPlayer::currentStationNameChanged);
    publish(currentStreamURL_, std::nullopt, &RadioPlayer::currentStreamURLChanged);
    publish(isPreviewing_, false, &RadioPlayer::isPreviewingChanged);
    clearTitleFields();
    publish(playbackStatus_, PlaybackStatus::stopped(), &RadioPlayer::playbackStatusChanged);
    publish(isPlaying_, false, &RadioPlayer::isPlayingChanged);
}

bool RadioPlayer::isPlayingStation(const RadioStation& station) const
{
    return isPlaying_ && currentStationID_ == station.persistentModelID();
}

void RadioPlayer::start(const std::string& stationName, const net::Url& url,
                        const std::optional<platform::PersistentIdentifier>& stationID, bool rememberAsLast,
                        bool stationMetadataIsUnreliable, const std::optional<net::Url>& previousStreamURL)
{
    // 1. A running recording continues only across a restart of the same stream: the
    // same station, name and the URL that was playing before this call.
    const bool isSameStream = currentStationID_ == stationID && currentStationName_ == stationName &&
                              previousStreamURL == url;
    if (broadcastRecorder_->state().isRecording() && !isSameStream)
        broadcastRecorder_->stopIfRecording();

    // 2. The previous playback.
    tearDownPlayback();

    // 3. New generations.
    const std::int64_t generation = ++playbackGeneration_;
    const std::int64_t streamGeneration = broadcastRecorder_->streamGeneration() + 1;
    broadcastRecorder_->setStreamGeneration(streamGeneration);

    // 4. The recorder waits for the new stream's format.
    broadcastRecorder_->setAvailability(BroadcastRecordingAvailability::unavailable(
        std::string(BroadcastRecordingAvailability::kWaitingForFormatReason)));
    BroadcastRecordingCapture& capture = broadcastRecorder_->capture();
    capture.queue().sync([&capture, streamGeneration] { capture.reset(streamGeneration); });

    // 5, 6. Recognition and the resolver of this playback.
    songRecognizer_ = services_.makeRecognizer(stationName, makeRecognitionCallback(generation));
    nowPlaying_.emplace(stationName, stationMetadataIsUnreliable);

    // 7. The proxy.
    auto timedMetadataTap = makeTimedMetadataTap(stationName, generation);
    stream::StreamProxyStart started = services_.startProxy(
        url, makeProxyCallbacks(stationName, generation, streamGeneration, songRecognizer_, timedMetadataTap));
    // fail tears down the recogniser and resolver made above and bumps the generation again;
    // nothing is published as playing.
    if (!started.server) {
        const std::string description = started.error ? started.error->message() : std::string("unknown error");
        fail(stationName, std::string(kProxyStartFailurePrefix) + description);
        return;
    }

    // 8. Listen continuously, as the new resolver expects.
    streamProxyServer_ = std::move(started.server);
    // Armed with no budget and no expected title, so it listens continuously.
    songRecognizer_->startBatchPump();
    songRecognizer_->arm(std::nullopt, std::nullopt);

    // 9. The platform player on the proxy's local URL; the old one goes now, after its
    // proxy was stopped above.
    auto player = services_.makePlatformPlayer(streamProxyServer_->localURL().toString(),
                                               platform::PlatformPlayerOptions{kForwardBufferDuration});
    timedMetadataTap_ = std::move(timedMetadataTap);
    attachTimedMetadataOutput(*player, stationName, generation);
    player_ = std::move(player);

    // 10. Publish the new playback.
    publish(currentStationID_, stationID, &RadioPlayer::currentStationIDChanged);
    publish(currentStationName_, stationName, &RadioPlayer::currentStationNameChanged);
    publish(currentStreamURL_, url, &RadioPlayer::currentStreamURLChanged);
    publish(isPreviewing_, !stationID.has_value(), &RadioPlayer::isPreviewingChanged);
    // Set only for play(), and only after the proxy started, so a preview or failed start never
    // becomes the last station.
    if (rememberAsLast) {
        publish(lastStationID_, stationID, &RadioPlayer::lastStationIDChanged);
        publish(lastStationName_, stationName, &RadioPlayer::lastStationNameChanged);
    }
    publish(playbackStartedAt_, services_.wallClock->now(), &RadioPlayer::playbackStartedAtChanged);
    // The first audio of this playback will be logged again.
    hasLoggedFirstAudio_ = false;
    publish(currentTrackArtworkURL_, std::nullopt, &RadioPlayer::currentTrackArtworkURLChanged);
    currentRecognizedTrack_.reset();
    publish(currentTrackTitle_, std::nullopt, &RadioPlayer::currentTrackTitleChanged);
    publish(currentMetadataSource_, StationMetadataSource::unknown, &RadioPlayer::currentMetadataSourceChanged);
    publish(currentTrackTitleSource_, TrackTitleSource::stationMetadata, &RadioPlayer::currentTrackTitleSourceChanged);
    // isPlaying_ turns true while the status is still connecting; it stays so until an observer
    // reports otherwise.
    publish(playbackStatus_, PlaybackStatus::connecting(stationName), &RadioPlayer::playbackStatusChanged);
    publish(isPlaying_, true, &RadioPlayer::isPlayingChanged);

    // 11.
    observePlayback(*player_, stationName, generation);
    player_->play();
}

void RadioPlayer::fail(const std::string& stationName, const std::string& message)
{
    AppLog::Category::logPlaybackFailed(stationName, message);
    broadcastRecorder_->abort(std::string(kRecordingAbortPrefix) + message);
    broadcastRecorder_->setAvailability(BroadcastRecordingAvailability::unavailable(
        std::string(BroadcastRecordingAvailability::kStartPlayingReason)));
    tearDownPlayback();
    ++playbackGeneration_;
    player_.reset();

    publish(currentStationID_, std::nullopt, &RadioPlayer::currentStationIDChanged);
    publish(currentStationName_, stationName, &RadioPlayer::currentStationNameChanged);
    clearTitleFields();
    publish(playbackStatus_, PlaybackStatus::failed(stationName, message), &RadioPlayer::playbackStatusChanged);
    publish(isPlaying_, false, &RadioPlayer::isPlayingChanged);
}

void RadioPlayer::tearDownPlayback()
{
    // Observers go first, so the stopping and pausing below report nothing; the proxy stops before
    // the recogniser it feeds.
    playbackCancellables_.clear();
    if (streamProxyServer_) {
        streamProxyServer_->stop();
        streamProxyServer_.reset();
    }
    if (songRecognizer_) {
        songRecognizer_->stop();
        songRecognizer_.reset();
    }
    nowPlaying_.reset();
    titleLog_.end();
    timedMetadataOutput_.cancel();
    timedMetadataTap_.reset();
    // Only paused: start replaces the player after building the new one, while stop and fail
    // release it themselves.
    if (player_)
        player_->pause();
}

// Unlike start, it clears playbackStartedAt_; currentTrackUpdate_ stays across stops and failures.
void RadioPlayer::clearTitleFields()
{
    publish(playbackStartedAt_, std::nullopt, &RadioPlayer::playbackStartedAtChanged);
    publish(currentTrackArtworkURL_, std::nullopt, &RadioPlayer::currentTrackArtworkURLChanged);
    currentRecognizedTrack_.reset();
    publish(currentTrackTitle_, std::nullopt, &RadioPlayer::currentTrackTitleChanged);
    publish(currentMetadataSource_, StationMetadataSource::unknown, &RadioPlayer::currentMetadataSourceChanged);
    publish(currentTrackTitleSource_, TrackTitleSource::stationMetadata, &RadioPlayer::currentTrackTitleSourceChanged);
}

// A delivery passes only while playing the same station name in its own generation; one from
// generation 3 after a restart to 4 fails.
bool RadioPlayer::passesTitleGuards(const std::string& stationName, std::int64_t generation) const
{
    return isPlaying_ && currentStationName_ == stationName && playbackGeneration_ == generation;
}

}  // namespace tovalune
