// RadioPlayer: titles, recognition results and the tapped stream. Titles and results
// go through the playback's resolver; its effects update the title fields, publish
// title updates of stored stations and arm or disarm the recogniser. Stream bytes never
// touch the main thread: they go from the proxy's connection threads straight to the
// recogniser, the HLS metadata tap and the recorder's capture queue.

#include <utility>

#include "library/log/app_log.h"
#include "playback/player/hls_timed_metadata_tap.h"
#include "playback/player/latest_pending.h"
#include "playback/player/radio_player.h"
#include "playback/player/radio_player_anchor.h"
#include "playback/player/track_title_log.h"

namespace tovalune {

using Change = recognition::NowPlayingResolver::Change;
using RecognitionCommand = recognition::NowPlayingResolver::RecognitionCommand;

// Builds the proxy callbacks for one stream. Metadata titles and stream names go to the main
// thread, tagged with the station name and generation. Audio, content type and resource completion
// run on the connection threads and go straight to the recogniser, the tap and the capture. The
// capture is tagged with streamGeneration rather than the playback generation.
stream::StreamProxyCallbacks RadioPlayer::makeProxyCallbacks(
    const std::string& stationName, std::int64_t generation, std::int64_t streamGeneration,
    const std::shared_ptr<PlaybackRecognizer>& recognizer, const std::shared_ptr<HlsTimedMetadataTap>& timedMetadataTap)
{
    MainThread* mainThread = &mainThread_;
    std::weak_ptr<Anchor> anchor = anchor_;
    // Held weakly: once the player (and with it the recorder) is gone, nothing is queued.
    std::weak_ptr<BroadcastRecordingCapture> capture = broadcastRecorder_->weakCapture();

    stream::StreamProxyCallbacks callbacks;
    // A station may change its title in every metadata block: only the newest one waits.
    auto pendingTitle = std::make_shared<LatestPending<std::optional<std::string>>>();
    // Titles that arrive before the main thread runs collapse into one task. If A, B and C arrive
    // first, handleIcyTitle sees only C.
    callbacks.onMetadata = [mainThread, anchor, stationName, generation,
                            pendingTitle](const std::optional<std::string>& title) {
        handOverNewest(*mainThread, anchor, pendingTitle, title,
                       [stationName, generation](RadioPlayer& player, const auto& newest) {
                           player.handleIcyTitle(newest, stationName, generation);
                       });
    };
    // Stream names are not coalesced: each one posts its own task.
    callbacks.onStreamName = [mainThread, anchor, stationName, generation](const std::string& streamName) {
        mainThread->postWeak(anchor, [streamName, stationName, generation](Anchor& alive) {
            alive.player->handleIcyStreamName(streamName, stationName, generation);
        });
    };
    // The capture is locked once per chunk. Once the recorder is gone, bytes still reach the
    // recogniser and the tap but go nowhere else.
    callbacks.onAudio = [recognizer, timedMetadataTap, capture, streamGeneration](stream::ByteView bytes,
                                                                                 std::int64_t connectionID) {
        recognizer->ingest(bytes, connectionID);
        timedMetadataTap->audio(bytes, connectionID);
        if (const auto alive = capture.lock())
            alive->receive(bytes, connectionID, streamGeneration);
    };
    // The recogniser and the tap learn of the new resource synchronously, while the capture only
    // gets a queued job.
    callbacks.onContentType = [recognizer, timedMetadataTap, capture, streamGeneration](
                                  const std::optional<std::string>& contentType,
                                  stream::StreamCaptureResourceKind kind, std::int64_t connectionID) {
        recognizer->contentTypeDidChange(contentType, kind, connectionID);
        timedMetadataTap->resourceStarted(kind, connectionID);
        if (const auto alive = capture.lock()) {
            // The capture's queue drains before the capture goes, so the raw pointer
            // outlives the job; queued without waiting, so the relay is never held up.
            BroadcastRecordingCapture* target = alive.get();
            target->queue().async([target, contentType, kind, connectionID, streamGeneration] {
                target->handleResponse(contentType, kind, connectionID, streamGeneration);
            });
        }
    };
    // The recogniser is not told of completion; only the tap and the capture are.
    callbacks.onResourceComplete = [timedMetadataTap, capture, streamGeneration](std::int64_t connectionID,
                                                                                bool success) {
        timedMetadataTap->resourceEnded(connectionID);
        if (const auto alive = capture.lock())
            alive->resourceDidComplete(connectionID, success, streamGeneration);
    };
    return callbacks;
}

// The callback itself checks only that the anchor is alive. Generation and playing state are
// checked in handleRecognition.
RecognitionCallback RadioPlayer::makeRecognitionCallback(std::int64_t generation)
{
    std::weak_ptr<Anchor> anchor = anchor_;
    // Called on the main thread, where the anchor lives.
    return [anchor, generation](const std::optional<RecognizedTrack>& track) {
        if (const auto alive = anchor.lock())
            alive->player->handleRecognition(track, generation);
    };
}

// An absent title is logged and passed on too, so the resolver decides what a missing title means.
void RadioPlayer::handleIcyTitle(const std::optional<std::string>& title, const std::string& stationName,
                                 std::int64_t generation)
{
    if (!passesTitleGuards(stationName, generation))
        return;
    AppLog::Category::logICYTitle(stationName, title ? std::optional<std::string_view>(*title) : std::nullopt);
    handleStationTitle(title, StationMetadataSource::icy);
}

// The stream name only reaches the resolver, and only when one exists; it produces no title
// effect.
void RadioPlayer::handleIcyStreamName(const std::string& streamName, const std::string& stationName,
                                      std::int64_t generation)
{
    if (!passesTitleGuards(stationName, generation))
        return;
    AppLog::Category::logICYStreamName(stationName, streamName);
    if (nowPlaying_)
        nowPlaying_->setStreamName(streamName);
}

// The metadata source is published even when there is no resolver. An effect from the resolver is
// applied with stationMetadata as its cause.
void RadioPlayer::handleStationTitle(const std::optional<std::string>& title, StationMetadataSource source)
{
    publish(currentMetadataSource_, source, &RadioPlayer::currentMetadataSourceChanged);
    if (!nowPlaying_)
        return;
    // The resolver is given uptime-clock seconds, while the updates below are stamped with
    // wall-clock time.
    if (const auto effect = nowPlaying_->stationTitle(title, services_.uptimeClock->nowSeconds()))
        apply(*effect, TrackTitleSource::stationMetadata);
}

// There is no station check here, only playing state, generation and a resolver. An absent track
// means the recognised song has ended.
void RadioPlayer::handleRecognition(const std::optional<RecognizedTrack>& track, std::int64_t generation)
{
    if (!isPlaying_ || playbackGeneration_ != generation || !nowPlaying_)
        return;
    const auto effect = track ? nowPlaying_->recognized(*track, services_.uptimeClock->nowSeconds())
                              : nowPlaying_->recognizedSongEnded();
    if (effect)
        apply(*effect, TrackTitleSource::recognized);
}

void RadioPlayer::apply(const recognition::NowPlayingResolver::Effect& effect, TrackTitleSource source)
{
    // On `ended` there is no song, so the caller's source becomes the title source. The title,
    // artwork and recognised track are all cleared.
    if (effect.change == Change::ended) {
        publish(currentTrackTitleSource_, source, &RadioPlayer::currentTrackTitleSourceChanged);
        publish(currentTrackArtworkURL_, std::nullopt, &RadioPlayer::currentTrackArtworkURLChanged);
        currentRecognizedTrack_.reset();
        publish(currentTrackTitle_, std::nullopt, &RadioPlayer::currentTrackTitleChanged);
        // A TrackTitleUpdate is published only for a stored station, one with currentStationID_
        // set. Other stations still get the title fields.
        if (currentStationID_) {
            TrackTitleUpdate update{.stationID = *currentStationID_,
                                    .title = std::nullopt,
                                    .observedAt = services_.wallClock->now(),
                                    .source = source,
                                    .metadataSource = currentMetadataSource_,
                                    .artworkURL = std::nullopt,
                                    .recognizedTrack = std::nullopt,
                                    .announcedTitle = std::nullopt,
                                    .change = Change::ended};
            publish(currentTrackUpdate_, std::move(update), &RadioPlayer::currentTrackUpdateChanged);
        }
        // With no song, the cause is also logged as the title source.
        logTrackTitle(source, Change::ended, source, std::nullopt, std::nullopt, std::nullopt);
    } else if (effect.song) {
        const auto& song = *effect.song;
        const std::optional<net::Url> artworkURL = song.recognized ? song.recognized->artworkURL : std::nullopt;
        publish(currentTrackTitleSource_, song.source, &RadioPlayer::currentTrackTitleSourceChanged);
        publish(currentTrackArtworkURL_, artworkURL, &RadioPlayer::currentTrackArtworkURLChanged);
        currentRecognizedTrack_ = song.recognized;
        publish(currentTrackTitle_, song.displayTitle, &RadioPlayer::currentTrackTitleChanged);
        if (currentStationID_) {
            TrackTitleUpdate update{.stationID = *currentStationID_,
                                    .title = song.displayTitle,
                                    .observedAt = services_.wallClock->now(),
                                    .source = song.source,
                                    .metadataSource = currentMetadataSource_,
                                    .artworkURL = artworkURL,
                                    .recognizedTrack = song.recognized,
                                    .announcedTitle = song.announcedTitle,
                                    .change = effect.change};
            publish(currentTrackUpdate_, std::move(update), &RadioPlayer::currentTrackUpdateChanged);
        }
        logTrackTitle(source, effect.change, song.source, song.displayTitle, song.announcedTitle, artworkURL);
    }

    // Without a recognition command or a recogniser, applying stops here.
    if (!effect.recognition || !songRecognizer_)
        return;
    // The expected title is the song's announced title, if any. It is always absent for `ended`.
    const std::optional<std::string> expectedTitle = effect.song ? effect.song->announcedTitle : std::nullopt;
    switch (*effect.recognition) {
    case RecognitionCommand::listenForOneSong:
        // One-song listening is armed with a budget of kOneSongBatchBudget, while continuous
        // listening is armed with no budget.
        songRecognizer_->arm(kOneSongBatchBudget, expectedTitle);
        break;
    case RecognitionCommand::listenContinuously:
        songRecognizer_->arm(std::nullopt, expectedTitle);
        break;
    case RecognitionCommand::stop:
        songRecognizer_->disarm();
        break;
    }
}

void RadioPlayer::logTrackTitle(TrackTitleSource cause, Change change, TrackTitleSource source,
                                const std::optional<std::string>& title,
                                const std::optional<std::string>& announcedTitle,
                                const std::optional<net::Url>& artworkURL)
{
    // When the paced title log is off, the line is never built.
    if (!PacedTitleLog::isEnabled())
        return;
    std::string line = trackTitleLogLine(TrackTitleLogFields{.stationName = currentStationName_,
                                                             .change = change,
                                                             .source = source,
                                                             .title = title,
                                                             .announcedTitle = announcedTitle,
                                                             .artworkURL = artworkURL});
    // Lines caused by station metadata go through writeStationTitle; all others go through write.
    if (cause == TrackTitleSource::stationMetadata)
        titleLog_.writeStationTitle(std::move(line));
    else
        titleLog_.write(std::move(line));
}

}  // namespace tovalune
