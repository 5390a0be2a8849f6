/*
 * Builds the items of the current station's submenu and carries out the track, recording,
 * favourites and station-stepping commands. Menu items hold only identifiers and link strings, and
 * the commands look the history entry or station up again when chosen. A deleted entry or an
 * unusable link therefore ends in a beep or an alert. Favourite changes go through setFavorite,
 * which saves the model context and undoes only its own edits if the save fails. Links open
 * through openTrackURL, whose later replies check a QPointer before touching the controller.
 */
#include <QLocale>
#include <QPointer>

#include "history/favorite_songs.h"
#include "library/log/app_log.h"
#include "library/model_context.h"
#include "library/played_track.h"
#include "library/radio_station.h"
#include "library/station_names.h"
#include "recognition/destinations/apple_music_storefront.h"
#include "recognition/destinations/track_links.h"
#include "shell/playback/station_pickers.h"
#include "shell/tray/status_bar_controller.h"

namespace tovalune {

namespace {

using recognition::AppleMusicDestination;
using recognition::CurrentTrackDestination;

constexpr std::string_view kFavoritesFailedTitle = "Could Not Update Favorites";
constexpr std::string_view kNoLongerInHistory = "This track is no longer available in playback history.";

std::optional<std::string> currentStorefront()
{
    // The storefront is derived from the system locale's name. It is optional and passed as is to
    // the destination builders.
    return recognition::appleMusicStorefront(QLocale::system().name().toStdString());
}

std::string destinationName(StatusBarCommands::TrackDestination destination)
{
    return destination == StatusBarCommands::TrackDestination::appleMusic ? "Apple Music" : "Spotify";
}

// The favourites, or the store's error.
StoreResult<std::vector<std::shared_ptr<PlayedTrack>>> fetchFavorites(ModelContext& context)
{
    FetchDescriptor<PlayedTrack> descriptor;
    descriptor.predicate = favoritesPredicate();
    return context.fetch(descriptor);
}

} // namespace

// ---- The submenu ----

std::vector<StatusMenuItem> StatusBarController::currentStationSubmenu(const RadioStation& station)
{
    // The order is stop, recording, the two link items, then favourite, with separators between
    // them. Stop reuses selectStation, which stops because this station is the current one.
    std::vector<StatusMenuItem> items;
    items.push_back(StatusMenuItem{.title = "Stop Playing",
                                   .command = StatusMenuCommand::selectStation,
                                   .station = station.persistentModelID()});
    items.push_back(menuSeparator());
    items.push_back(recordingMenuItem(station));
    items.push_back(menuSeparator());
    for (StatusMenuItem& link : trackLinkMenuItems(station))
        items.push_back(std::move(link));
    items.push_back(menuSeparator());
    items.push_back(favoriteMenuItem(station));
    return items;
}

StatusMenuItem StatusBarController::recordingMenuItem(const RadioStation& station) const
{
    const BroadcastRecordingState state = player_.recordingState();
    // While a recording finishes, the item shows disabled and has no command.
    if (state.stateCase() == BroadcastRecordingState::Case::finishing)
        return StatusMenuItem{.title = "Finishing Recording…", .isEnabled = false};
    StatusMenuItem item{.command = StatusMenuCommand::toggleRecording, .shortcut = "Ctrl+R"};
    if (state.isRecording()) {
        item.title = "Stop Recording";
        item.isChecked = true;
        return item;
    }
    item.title = "Start Recording";
    const BroadcastRecordingAvailability availability = player_.recordingAvailability();
    // Starting needs the player playing this very station and recording to be available. The
    // reason tooltip appears only when availability is what blocks it.
    item.isEnabled = player_.playbackStatus().statusCase() == PlaybackStatus::Case::playing &&
                     player_.currentStationID() == station.persistentModelID() && availability.isAvailable();
    if (!item.isEnabled && !availability.isAvailable())
        item.toolTip = availability.reason();
    return item;
}

std::vector<StatusMenuItem> StatusBarController::trackLinkMenuItems(const RadioStation& station) const
{
    std::optional<CurrentTrackDestination> song;
    const std::optional<std::string> title = player_.currentTrackTitle();
    // A song is known only when the player is on this station and has a title. A recognised track
    // gives a verified song. Otherwise the title is used alone, unless it merely matches the
    // station's name, in which case no song is offered.
    if (player_.currentStationID() == station.persistentModelID() && title) {
        if (const std::optional<RecognizedTrack> track = player_.currentRecognizedTrack()) {
            song = CurrentTrackDestination{.displayTitle = *title,
                                           .artist = track->artist,
                                           .title = track->title,
                                           .appleMusicURL = track->appleMusicURL,
                                           .isVerifiedSong = true};
        } else if (!stationNamesMatch(*title, station.name())) {
            song = CurrentTrackDestination{.displayTitle = *title};
        }
    }

    const AppleMusicDestination appleMusic =
        song ? recognition::appleMusicDestination(*song, currentStorefront()) : AppleMusicDestination::unavailable();
    StatusMenuItem appleMusicItem{.command = StatusMenuCommand::openAppleMusic};
    std::string appleMusicExplanation;
    // Each kind sets a title and an explanation. Whether the item ends up enabled depends on
    // finish below, which needs a URL from the destination.
    switch (appleMusic.kind()) {
    case AppleMusicDestination::Kind::track:
        appleMusicItem.title = "Open in Apple Music";
        appleMusicExplanation = "Opens this song in Apple Music.";
        break;
    case AppleMusicDestination::Kind::search:
        appleMusicItem.title = "Search Apple Music";
        appleMusicExplanation = "Searches Apple Music for this song's artist and title.";
        break;
    case AppleMusicDestination::Kind::unavailable:
        appleMusicItem.title = "Search Apple Music";
        appleMusicExplanation = "No artist or title is known to search Apple Music for.";
        break;
    }

    const std::optional<net::Url> spotify = song ? recognition::spotifySearchURL(*song) : std::nullopt;
    StatusMenuItem spotifyItem{.title = "Search Spotify", .command = StatusMenuCommand::openSpotify};
    const std::string spotifyExplanation =
        spotify ? "Searches Spotify for this song's artist and title."
                : "AudD has not identified this song, so there is nothing certain to search for.";

    // Enables an item only when there is both a link and a song, and puts the song's display title
    // above the explanation in its tooltip. Otherwise the item is disabled and the explanation
    // alone says why.
    auto finish = [&song](StatusMenuItem& item, const std::optional<net::Url>& link, const std::string& explanation) {
        if (link && song) {
            item.link = link->toString();
            item.toolTip = song->displayTitle + "\n" + explanation;
        } else {
            item.isEnabled = false;
            item.toolTip = explanation;
        }
    };
    finish(appleMusicItem, appleMusic.url(), appleMusicExplanation);
    finish(spotifyItem, spotify, spotifyExplanation);
    return {appleMusicItem, spotifyItem};
}

StatusMenuItem StatusBarController::favoriteMenuItem(const RadioStation& station)
{
    std::shared_ptr<PlayedTrack> entry;
    const auto& lastEvent = playbackHistoryRecorder_->lastEvent();
    // An entry is looked up only when the player is on this station and the recorder's last event
    // belongs to it. This keeps an entry from another station from being offered.
    if (player_.currentStationID() == station.persistentModelID() && lastEvent &&
        lastEvent->stationID == station.persistentModelID())
        entry = playbackHistoryRecorder_->entryWithIdentifier(lastEvent->entryIdentifier);

    bool isFavorite = false;
    if (entry) {
        // If favourites cannot be fetched, the entry is treated as not a favourite.
        if (auto favorites = fetchFavorites(modelContext_))
            isFavorite = favoriteSongKeys(favorites.value()).contains(entry->identity());
    }
    StatusMenuItem item{.title = isFavorite ? "Remove from Favorites" : "Add to Favorites",
                        .command = StatusMenuCommand::toggleFavorite};
    if (!entry) {
        item.isEnabled = false;
    } else if (!isFavorite && !isIdentified(*entry)) {
        item.isEnabled = false;
        item.toolTip = "Only songs AudD has identified can be added to Favorites.";
    } else {
        // The item carries only the entry's identifier. toggleCurrentTrackFavorite looks the entry
        // up again when the item is chosen.
        item.entry = entry->persistentModelID();
        item.toolTip = entry->displayTitle();
    }
    return item;
}

// ---- Commands ----

void StatusBarController::toggleRecording()
{
    // Starting needs a playing status with a non-empty station name; anything else beeps.
    if (player_.recordingState().isRecording()) {
        player_.stopRecording();
    } else if (const PlaybackStatus& status = player_.playbackStatus();
               status.statusCase() == PlaybackStatus::Case::playing && !status.stationName().empty()) {
        player_.startRecording(status.stationName());
    } else {
        beeper_.beep();
    }
    refreshStatusItem();
    // Rebuilding an open menu keeps its recording item in step with the new state.
    if (isMenuOpen_)
        rebuildMenu();
}

void StatusBarController::toggleCurrentTrackFavorite(const platform::PersistentIdentifier& entryID)
{
    const auto entry = modelContext_.model<PlayedTrack>(entryID);
    // The entry may have been deleted since the menu was built.
    if (!entry || entry->isDeleted()) {
        beeper_.beep();
        return;
    }
    auto favorites = fetchFavorites(modelContext_);
    if (!favorites) {
        showTrackAlert(std::string(kFavoritesFailedTitle), favorites.error().localizedDescription());
        return;
    }
    // The new state is the opposite of whether the entry's identity is among the favourite keys.
    setFavorite(!favoriteSongKeys(favorites.value()).contains(entry->identity()), *entry);
}

void StatusBarController::setFavorite(bool on, PlayedTrack& entry)
{
    auto favorites = fetchFavorites(modelContext_);
    if (!favorites) {
        showTrackAlert(std::string(kFavoritesFailedTitle), favorites.error().localizedDescription());
        return;
    }
    // On a failed save only this toggle is undone: the context also holds history entries
    // and station facts that are meant to be saved later.
    std::vector<std::pair<PlayedTrack*, std::optional<StoreDate>>> before{{&entry, entry.favoritedAt()}};
    // Records favoritedAt for the entry and every current favourite before the change, so
    // whichever of them the change touches can be restored.
    for (const auto& favorite : favorites.value())
        before.emplace_back(favorite.get(), favorite->favoritedAt());

    tovalune::setFavorite(on, entry, favorites.value(), platform::toStoreDate(wallClock_.now()));
    if (const StoreStatus saved = modelContext_.save(); !saved) {
        // Restores in reverse order and writes back only the values that differ, so untouched
        // objects are left alone.
        for (auto it = before.rbegin(); it != before.rend(); ++it) {
            if (it->first->favoritedAt() != it->second)
                it->first->setFavoritedAt(it->second);
        }
        showTrackAlert(std::string(kFavoritesFailedTitle), saved.error().localizedDescription());
        return;
    }
    if (on)
        flashIcon("heart.fill", "Added to Favorites");
    else
        flashIcon("heart", "Removed from Favorites");
}

void StatusBarController::addTrackToFavorites(const std::optional<std::string>& identifier)
{
    // A missing identifier and an entry gone from history get the same alert.
    const auto entry = identifier ? playbackHistoryRecorder_->entryWithIdentifier(*identifier) : nullptr;
    if (!entry) {
        showTrackAlert("Could Not Add to Favorites", std::string(kNoLongerInHistory));
        return;
    }
    // Adding needs an identified song, the same rule favoriteMenuItem applies.
    if (!isIdentified(*entry)) {
        showTrackAlert("Could Not Add to Favorites", "Only songs AudD has identified can be favorites.");
        return;
    }
    setFavorite(true, *entry);
}

std::optional<net::Url> StatusBarController::trackLink(const PlayedTrack& entry, TrackDestination destination) const
{
    // The Spotify destination uses a search URL. The other destination is built with the current
    // storefront and may have no URL.
    if (destination == TrackDestination::spotify)
        return recognition::spotifySearchURL(entry);
    return recognition::appleMusicDestination(entry, currentStorefront()).url();
}

void StatusBarController::openTrack(const std::optional<std::string>& identifier, TrackDestination destination,
                                    const std::optional<std::string>& activationToken)
{
    const auto entry = identifier ? playbackHistoryRecorder_->entryWithIdentifier(*identifier) : nullptr;
    if (!entry) {
        showTrackAlert("Could Not Open Track", std::string(kNoLongerInHistory));
        return;
    }
    const std::optional<net::Url> link = trackLink(*entry, destination);
    // A destination with no link ends in an alert rather than a beep.
    if (!link) {
        showTrackAlert("Could Not Open Track",
                       "Tovalune could not open this track in " + destinationName(destination) + ".");
        return;
    }
    openTrackLink(*link, destination, activationToken);
}

void StatusBarController::openTrackLink(const net::Url& url, TrackDestination destination,
                                        const std::optional<std::string>& activationToken)
{
    // The completion may arrive after the controller is destroyed; the QPointer check then skips
    // the alert.
    openTrackURL(url, activationToken, [weak = QPointer<StatusBarController>(this), destination](bool opened) {
        if (!opened && weak) {
            weak->showTrackAlert("Could Not Open Track",
                                 "Tovalune could not open this track in " + destinationName(destination) + ".");
        }
    });
}

void StatusBarController::openTrackURL(const net::Url& url, platform::UrlOpener::Completion done)
{
    openTrackURL(url, std::nullopt, std::move(done));
}

void StatusBarController::openTrackURL(const net::Url& url, const std::optional<std::string>& activationToken,
                                       platform::UrlOpener::Completion done)
{
    // Song links come from recognition answers and stored history: only web links open.
    if (urlOpener_ == nullptr || url.scheme() != "https") {
        // The refusal is posted through mainThread_ rather than called inline, so it reports after
        // this call returns.
        if (done)
            mainThread_.post(this, [done = std::move(done)] { done(false); });
        return;
    }
    const std::optional<net::Url> musicLink = recognition::musicAppURL(url);
    // A link with no music-app form is opened as given.
    if (!musicLink) {
        urlOpener_->open(url.toString(), activationToken, std::move(done));
        return;
    }
    // The music application first; its answers come later, when this controller may be gone.
    const QPointer<StatusBarController> weak(this);
    // The fallback chain runs as follows. With no handler for the music scheme, the web link
    // opens. If the music-app link fails to open, this is logged and the web link is tried.
    // Success, or a destroyed controller, passes the result straight to done.
    urlOpener_->hasHandler("music", [weak, url, musicLink = *musicLink, activationToken,
                                     done = std::move(done)](bool handled) mutable {
        // Once the controller is gone, done still receives false, so the caller is not left
        // waiting.
        if (!weak) {
            if (done)
                done(false);
            return;
        }
        if (!handled) {
            weak->urlOpener_->open(url.toString(), activationToken, std::move(done));
            return;
        }
        weak->urlOpener_->open(musicLink.toString(), activationToken,
                               [weak, url, musicLink, activationToken, done = std::move(done)](bool opened) mutable {
            if (opened || !weak) {
                if (done)
                    done(opened);
                return;
            }
            AppLog::Category::general().logMessage(
                AppLog::Level::warning,
                "the Music app declined " + musicLink.toString() + ", opening the web page instead");
            weak->urlOpener_->open(url.toString(), activationToken, std::move(done));
        });
    });
}

void StatusBarController::showTrackAlert(const std::string& title, const std::string& message)
{
    alerts_.presentWarning(platform::WarningAlert{.title = title, .message = message, .buttons = {"OK"}});
}

// ---- Next and previous station ----

std::shared_ptr<RadioStation> StatusBarController::stepStation(int offset) const
{
    // Steps through playable stations only. It starts from the wanted station, else the current
    // one, else the last played.
    const std::vector<std::shared_ptr<RadioStation>> playable = playableStations(stations());
    if (playable.empty())
        return nullptr;
    std::optional<platform::PersistentIdentifier> reference = desiredPlaybackStationID_;
    if (!reference)
        reference = player_.currentStationID() ? player_.currentStationID() : player_.lastStationID();
    const auto count = static_cast<std::ptrdiff_t>(playable.size());
    if (reference) {
        for (std::ptrdiff_t index = 0; index < count; ++index) {
            if (playable[static_cast<std::size_t>(index)]->persistentModelID() == *reference)
                return playable[static_cast<std::size_t>(((index + offset) % count + count) % count)];
        }
    }
    // With no reference, or one that is not among the playable stations, previous starts at the
    // end and next at the start.
    return offset < 0 ? playable.back() : playable.front();
}

bool StatusBarController::playNextStation()
{
    const auto station = stepStation(+1);
    // With no playable stations, this beeps and reports false.
    if (!station) {
        beeper_.beep();
        return false;
    }
    play(*station);
    flashIcon("forward.fill", "Next Station");
    refreshStatusItem();
    return true;
}

bool StatusBarController::playPreviousStation()
{
    const auto station = stepStation(-1);
    // Same handling as playNextStation, stepping the other way.
    if (!station) {
        beeper_.beep();
        return false;
    }
    play(*station);
    flashIcon("backward.fill", "Previous Station");
    refreshStatusItem();
    return true;
}

} // namespace tovalune
