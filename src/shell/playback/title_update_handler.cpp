/*
 * Applies title updates to stored stations and learns station facts from them. handleTrackUpdate
 * finds the station through the stations_ callback and dispatches on the kind of change.
 * Enrichments and corrections revise the recorder's current entry, new songs add entries and
 * notifications, and ended titles close the current entry. Each learned fact is saved through
 * modelContext_. Separately, trackMetadataSession follows the player's station and arms at most
 * one delayed silence task through mainThread_. The task, noteStationMetadata and the session
 * fields share the state that decides when a station is learned to send no metadata.
 */
#include "shell/playback/title_update_handler.h"

#include <utility>

#include "library/log/app_log.h"
#include "library/model_context.h"
#include "library/played_track.h"
#include "library/radio_station.h"
#include "library/station_names.h"
#include "recognition/history/playback_history_recorder.h"
#include "recognition/notifications/song_change_notifier.h"
#include "shell/playback/station_player.h"

namespace tovalune {

using Change = recognition::NowPlayingResolver::Change;

// The services are held by reference, and only the stations callback is moved in.
TitleUpdateHandler::TitleUpdateHandler(Services services)
    : modelContext_(services.modelContext),
      recorder_(services.recorder),
      player_(services.player),
      mainThread_(services.mainThread),
      wallClock_(services.wallClock),
      stations_(std::move(services.stations)),
      notifier_(services.notifier)
{
}

void TitleUpdateHandler::handleTrackUpdate(const TrackTitleUpdate& update)
{
    // The station is looked up afresh for each update. An update for a station that is no longer
    // stored is dropped without effect.
    const std::shared_ptr<RadioStation> found = station(update.stationID);
    if (!found)
        return;
    // Enriched, corrected and disputed updates return inside the switch. Only newSong and ended go
    // on below.
    switch (update.change) {
    case Change::enriched:
        applyEnrichedTitle(update, *found);
        return;
    case Change::corrected:
        applyCorrectedTitle(update, *found);
        return;
    case Change::disputed:
        // A dispute only counts against the station and is saved. It causes no history change and
        // no notification.
        found->recordMetadataDispute();
        save();
        return;
    case Change::newSong:
    case Change::ended:
        break;
    }

    // A missing title means the song ended, so the current entry is closed at wall-clock time.
    // Only a station-metadata update teaches the station anything.
    if (!update.title) {
        recorder_.titleEnded(update.stationID, platform::toStoreDate(wallClock_.now()));
        if (update.source == TrackTitleSource::stationMetadata) {
            noteStationMetadata(*found, update.metadataSource);
            save();
        }
        return;
    }
    // A recognised title is recorded without touching what the station is known to publish.
    if (update.source == TrackTitleSource::recognized) {
        recordNewTitle(*update.title, found, update);
        return;
    }
    noteStationMetadata(*found, update.metadataSource);
    // A title equal to the station's name adds no history entry. The metadata source noted above
    // is still saved.
    if (stationNamesMatch(*update.title, found->name())) {
        // The station announces only itself.
        if (!found->publishesTrackTitles())
            found->setPublishesTrackTitles(false);
        save();
        return;
    }
    // The station is learned to publish titles and saved first, then the new entry is recorded.
    found->setPublishesTrackTitles(true);
    save();
    recordNewTitle(*update.title, found, update);
}

void TitleUpdateHandler::applyEnrichedTitle(const TrackTitleUpdate& update, RadioStation& station)
{
    // An enrichment without a title changes nothing, not even the agreement count.
    if (!update.title)
        return;
    if (update.source == TrackTitleSource::stationMetadata) {
        noteStationMetadata(station, update.metadataSource);
        station.setPublishesTrackTitles(true);
    }
    // Agreement is counted for recognised and station-metadata enrichments alike.
    station.recordMetadataAgreement();
    const auto revision = recorder_.reviseCurrentEntry(update.stationID, *update.title, update.source,
                                                       update.recognizedTrack, update.announcedTitle);
    save();
    // The notification goes out only when the revision created a new entry, so revising an
    // existing entry stays silent.
    if (revision && revision->kind == recognition::PlaybackHistoryRecorder::Revision::Kind::created && revision->entry)
        notify(*revision->entry);
}

void TitleUpdateHandler::applyCorrectedTitle(const TrackTitleUpdate& update, RadioStation& station)
{
    if (!update.title)
        return;
    station.recordMetadataDispute();
    const auto revision = recorder_.reviseCurrentEntry(update.stationID, *update.title, update.source,
                                                       update.recognizedTrack, update.announcedTitle);
    save();
    // Unlike enrichment, a correction notifies for any revision that carries an entry, whether
    // created or changed.
    if (revision && revision->entry)
        notify(*revision->entry);
}

void TitleUpdateHandler::recordNewTitle(const std::string& title, const std::shared_ptr<RadioStation>& station,
                                        const TrackTitleUpdate& update)
{
    // A recognised title says nothing about how the station publishes titles.
    std::optional<StationMetadataSource> metadataSource;
    // The record uses the update's observedAt rather than the wall clock.
    if (update.source == TrackTitleSource::stationMetadata)
        metadataSource = update.metadataSource;
    const std::shared_ptr<PlayedTrack> entry =
        recorder_.record(title, station, update.source, update.recognizedTrack, metadataSource,
                         platform::toStoreDate(update.observedAt));
    if (entry)
        notify(*entry);
}

void TitleUpdateHandler::noteStationMetadata(RadioStation& station, StationMetadataSource source)
{
    // An unknown source teaches nothing and leaves a running silence watch in place.
    if (source == StationMetadataSource::unknown)
        return;
    // Seeing metadata ends this session's watch. Even if a task still fires,
    // metadataSilenceElapsed then returns early because this flag is set.
    metadataSeenThisSession_ = true;
    metadataSilenceTask_.reset();
    station.setMetadataSource(source);
    station.setMetadataObservedAt(platform::toStoreDate(wallClock_.now()));
}

void TitleUpdateHandler::trackMetadataSession()
{
    const std::optional<platform::PersistentIdentifier> current = player_.currentStationID();
    // When no stored station plays (stopped or previewing), the whole session state is cleared.
    if (!current) {
        metadataSilenceTask_.reset();
        observedSessionStationID_.reset();
        metadataSeenThisSession_ = false;
        return;
    }
    if (observedSessionStationID_ != current) {
        // A pending watch of the previous station stays; it finds its station gone.
        observedSessionStationID_ = current;
        // A new station starts with the flag cleared, so it can get its own watch.
        metadataSeenThisSession_ = false;
    }
    // This runs on every playback change, so the guards inside decide whether a watch is actually
    // armed.
    watchMetadataSilence(*current);
}

void TitleUpdateHandler::watchMetadataSilence(const platform::PersistentIdentifier& stationID)
{
    // A watch is armed only while playing, before any metadata is seen, and when no task is
    // pending, so at most one task exists at a time.
    if (player_.playbackStatus().statusCase() != PlaybackStatus::Case::playing || metadataSeenThisSession_ ||
        metadataSilenceTask_)
        return;
    const std::shared_ptr<RadioStation> found = station(stationID);
    // A station whose metadata source is already known is not watched.
    if (!found || found->metadataSource() != StationMetadataSource::unknown)
        return;
    // For example, a station with an unknown source that starts playing and sends no title by 60 s
    // has its source set to none when the task fires.
    metadataSilenceTask_ = mainThread_.postDelayed(kMetadataSilenceTimeout, [this, stationID] {
        const platform::PersistentIdentifier id = stationID;
        // The id is copied before the task is reset. Clearing the field lets a later watch be
        // armed.
        metadataSilenceTask_.reset();
        metadataSilenceElapsed(id);
    });
}

void TitleUpdateHandler::metadataSilenceElapsed(const platform::PersistentIdentifier& stationID)
{
    // These conditions are checked again when the task fires. The player may have stopped or
    // switched station, or metadata may have arrived, and a leftover task from the previous
    // station ends here.
    if (metadataSeenThisSession_ || player_.currentStationID() != stationID ||
        player_.playbackStatus().statusCase() != PlaybackStatus::Case::playing)
        return;
    const std::shared_ptr<RadioStation> found = station(stationID);
    // The station may have been removed, or its source learned, while the task waited.
    if (!found || found->metadataSource() != StationMetadataSource::unknown)
        return;
    found->setMetadataSource(StationMetadataSource::none);
    found->setMetadataObservedAt(platform::toStoreDate(wallClock_.now()));
    save();
}

std::shared_ptr<RadioStation> TitleUpdateHandler::station(const platform::PersistentIdentifier& stationID) const
{
    // Each call fetches the full station list again and scans it linearly.
    for (const auto& candidate : stations_()) {
        if (candidate->persistentModelID() == stationID)
            return candidate;
    }
    return nullptr;
}

void TitleUpdateHandler::notify(const PlayedTrack& entry)
{
    // Without a notifier, entries are still recorded, only silently.
    if (notifier_)
        notifier_->notify(entry);
}

void TitleUpdateHandler::save()
{
    // A failed save is only logged, and the in-memory changes on the stations remain.
    if (auto saved = modelContext_.save(); !saved) {
        AppLog::Category::general().log(AppLog::Level::error, [&] {
            return "could not save learned station metadata: " + saved.error().localizedDescription();
        });
    }
}

} // namespace tovalune
