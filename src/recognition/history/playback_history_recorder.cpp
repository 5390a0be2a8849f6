/*
 * Turns the title changes of each station into history entries. record() ignores a repeat of the
 * current title and archives the previous play. It holds a station-metadata title without an entry
 * until recognition confirms it, and reuses an entry when a recently ended play on the same
 * station resumes; otherwise it creates and saves a new entry. reviseCurrentEntry() updates the
 * current entry in place or creates it late, and titleEnded() archives the play. lastEvent_ is the
 * play in progress, recentPlays_ holds ended plays that may still resume, and nextSequenceNumber_
 * orders the entries.
 */
#include "recognition/history/playback_history_recorder.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "library/log/app_log.h"
#include "library/song_identity.h"
#include "recognition/history/station_logo_backfill.h"
#include "recognition/matching/now_playing_resolver.h"
#include "text/normalization.h"

namespace tovalune::recognition {
namespace {

// Titles compare as the user reads them: a composed and a decomposed "é" are equal.
bool sameTitle(std::string_view a, std::string_view b) { return text::equalNFC(a, b); }

// The identity is whatever SongIdentity builds from the catalog IDs and display title; equal
// identity strings count as the same song.
std::string identityOf(const RecognizedTrack& track) {
  return SongIdentity::identity(track.isrc, track.appleMusicID, track.shazamID, track.displayTitle);
}

std::optional<std::string> identityOf(const std::optional<RecognizedTrack>& track) {
  if (!track) return std::nullopt;
  return identityOf(*track);
}

// The announced title is kept only where it tells something the display title does not.
std::optional<std::string> distinctAnnouncedTitle(const std::optional<std::string>& announcedTitle,
                                                  const std::string& displayTitle) {
  if (!announcedTitle || sameTitle(*announcedTitle, displayTitle)) return std::nullopt;
  return announcedTitle;
}

// The numbering stops at the largest value rather than wrapping into negative numbers,
// which would sort new entries before old ones of the same instant.
std::int64_t following(std::int64_t sequenceNumber) {
  return sequenceNumber == std::numeric_limits<std::int64_t>::max() ? sequenceNumber : sequenceNumber + 1;
}

}  // namespace

PlaybackHistoryRecorder::PlaybackHistoryRecorder(ModelContext& context, std::optional<std::string> deviceName)
    : context_(context), deviceName_(std::move(deviceName)) {
  // Entries that arrived from other devices count like local ones.
  FetchDescriptor<PlayedTrack> highest;
  // Sorting descending with a limit of one fetches only the highest-numbered entry; a failed or
  // empty fetch leaves the starting number unchanged.
  highest.sortBy = {PlayedTrack::Property::sequenceNumber.descending()};
  highest.fetchLimit = 1;
  if (auto fetched = context_.fetch(highest); fetched && !fetched->empty()) {
    nextSequenceNumber_ = following(fetched->front()->sequenceNumber());
  }
  backfillStationLogos(context_);
}

std::shared_ptr<PlayedTrack> PlaybackHistoryRecorder::record(const std::string& displayTitle,
                                                             const std::shared_ptr<RadioStation>& station,
                                                             TrackTitleSource source,
                                                             const std::optional<RecognizedTrack>& recognizedTrack,
                                                             std::optional<StationMetadataSource> stationMetadataSource,
                                                             StoreDate heardAt) {
  // Without a station nothing is recorded and no state changes.
  if (!station) return nullptr;
  const PersistentIdentifier& stationID = station->persistentModelID();
  // The same title again on the same station, such as a repeated metadata update, is not a new
  // play.
  if (lastEvent_ && lastEvent_->stationID == stationID && sameTitle(lastEvent_->displayTitle, displayTitle)) {
    return nullptr;
  }

  // Archived before every branch below, so a held metadata title and a resumed play alike close
  // the previous play with heardAt as its end.
  archiveLastEvent(heardAt);

  // A station's own title is not worth an entry until recognition confirms a song.
  if (source == TrackTitleSource::stationMetadata && !recognizedTrack) {
    // There is no entry yet, so entryIdentifier is none; reviseCurrentEntry can still create one
    // later, backdated to this heardAt.
    lastEvent_ = LastEvent{.stationID = stationID,
                           .displayTitle = displayTitle,
                           .identity = std::nullopt,
                           .entryIdentifier = std::nullopt,
                           .heardAt = heardAt,
                           .stationMetadataSource = stationMetadataSource};
    return nullptr;
  }

  pruneRecentPlays(heardAt);
  // Searched newest first, so the most recently ended matching play is the one resumed.
  for (auto play = recentPlays_.rbegin(); play != recentPlays_.rend(); ++play) {
    if (!isResumedPlay(*play, stationID, displayTitle, recognizedTrack)) continue;
    // The song goes on: its earlier entry, first-heard time and title stay, and it is
    // not announced again.
    LastEvent resumed = play->event;
    // Every archived copy of that entry is removed so it is not archived twice; it returns to
    // recentPlays_ when this play ends.
    std::erase_if(recentPlays_,
                  [&](const RecentPlay& other) { return other.event.entryIdentifier == resumed.entryIdentifier; });
    lastEvent_ = std::move(resumed);
    return nullptr;
  }

  // No announced title is passed here; only reviseCurrentEntry supplies one.
  auto entry =
      createEntry(displayTitle, station, source, recognizedTrack, std::nullopt, stationMetadataSource, heardAt);
  // With no recognized track, identity stays none, and later resumption checks rely on title
  // equality or the stored entry.
  lastEvent_ = LastEvent{.stationID = stationID,
                         .displayTitle = displayTitle,
                         .identity = identityOf(recognizedTrack),
                         .entryIdentifier = entry->notificationIdentifier(),
                         .heardAt = heardAt,
                         .stationMetadataSource = stationMetadataSource};
  return entry;
}

std::optional<PlaybackHistoryRecorder::Revision> PlaybackHistoryRecorder::reviseCurrentEntry(
    const PersistentIdentifier& stationID, const std::string& displayTitle, TrackTitleSource source,
    const std::optional<RecognizedTrack>& recognizedTrack, const std::optional<std::string>& announcedTitle) {
  // Only the play in progress can be revised, and only for its own station.
  if (!lastEvent_ || lastEvent_->stationID != stationID) return std::nullopt;
  const LastEvent current = *lastEvent_;

  // Case one: the play has a stored entry, which is updated in place; its first-heard time and
  // stationMetadataSource are carried over unchanged.
  if (auto entry = entryWithIdentifier(current.entryIdentifier)) {
    entry->setDisplayTitle(displayTitle);
    entry->setSourceRawValue(std::string(rawValue(source)));
    entry->setAnnouncedTitle(distinctAnnouncedTitle(announcedTitle, displayTitle));
    if (recognizedTrack) entry->apply(*recognizedTrack);
    // When this revision brings no recognized track, the earlier identity is kept rather than
    // cleared.
    lastEvent_ = LastEvent{.stationID = stationID,
                           .displayTitle = displayTitle,
                           .identity = recognizedTrack ? identityOf(recognizedTrack) : current.identity,
                           .entryIdentifier = current.entryIdentifier,
                           .heardAt = current.heardAt,
                           .stationMetadataSource = current.stationMetadataSource};
    // A failed save is only logged; the revision is still reported as updated.
    if (auto saved = context_.save(); !saved) {
      AppLog::Category::logHistoryUpdateFailure(saved.error().localizedDescription());
    }
    return Revision{Revision::Kind::updated, std::move(entry)};
  }

  // Case two: a held station title without an entry gets one once recognition arrives, provided
  // the station still exists in the store.
  if (!current.entryIdentifier && recognizedTrack) {
    if (auto station = stationWithIdentifier(stationID)) {
      // Recognition confirmed the station's title late: the entry starts when the title
      // was first heard.
      auto entry = createEntry(displayTitle, station, source, recognizedTrack, announcedTitle,
                               current.stationMetadataSource, current.heardAt);
      lastEvent_ = LastEvent{.stationID = stationID,
                             .displayTitle = displayTitle,
                             .identity = identityOf(recognizedTrack),
                             .entryIdentifier = entry->notificationIdentifier(),
                             .heardAt = current.heardAt,
                             .stationMetadataSource = current.stationMetadataSource};
      return Revision{Revision::Kind::created, std::move(entry)};
    }
  }

  // Case three: there is nothing to write. The title is tracked, the identity cleared and any
  // entry identifier kept; this also covers an entry that can no longer be fetched.
  lastEvent_ = LastEvent{.stationID = stationID,
                         .displayTitle = displayTitle,
                         .identity = std::nullopt,
                         .entryIdentifier = current.entryIdentifier,
                         .heardAt = current.heardAt,
                         .stationMetadataSource = current.stationMetadataSource};
  return std::nullopt;
}

void PlaybackHistoryRecorder::titleEnded(const PersistentIdentifier& stationID, StoreDate time) {
  // Ending a title on a station other than the one in progress is ignored.
  if (!lastEvent_ || lastEvent_->stationID != stationID) return;
  archiveLastEvent(time);
  // Cleared after archiving, so the next record() of any title starts a new play instead of
  // matching as a repeat.
  lastEvent_.reset();
}

std::shared_ptr<PlayedTrack> PlaybackHistoryRecorder::entryWithIdentifier(
    const std::optional<std::string>& identifier) {
  if (!identifier) return nullptr;
  FetchDescriptor<PlayedTrack> lookup;
  // Looked up by the notification identifier, which createEntry sets to a fresh UUID string for
  // each entry.
  lookup.predicate = PlayedTrack::hasNotificationIdentifier(identifier);
  lookup.fetchLimit = 1;
  auto fetched = context_.fetch(lookup);
  if (!fetched || fetched->empty()) return nullptr;
  return fetched->front();
}

std::shared_ptr<PlayedTrack> PlaybackHistoryRecorder::createEntry(
    const std::string& displayTitle, const std::shared_ptr<RadioStation>& station, TrackTitleSource source,
    const std::optional<RecognizedTrack>& recognizedTrack, const std::optional<std::string>& announcedTitle,
    std::optional<StationMetadataSource> stationMetadataSource, StoreDate heardAt) {
  // The number is taken and the counter advanced before the entry is built, so each entry gets a
  // distinct number until the maximum is reached.
  const std::int64_t sequenceNumber = nextSequenceNumber_;
  nextSequenceNumber_ = following(sequenceNumber);

  const RecognizedTrack* track = recognizedTrack ? &*recognizedTrack : nullptr;
  auto entry = PlayedTrack::make(PlayedTrack::Fields{
      .displayTitle = displayTitle,
      .artist = track ? track->artist : std::nullopt,
      .title = track ? std::optional(track->title) : std::nullopt,
      .station = station,
      .stationName = station->name(),
      .firstHeardAt = heardAt,
      .notificationIdentifier = platform::makeUuidString(),
      .sequenceNumber = sequenceNumber,
      .source = source,
      .stationMetadataSource = stationMetadataSource,
      .stationFaviconURL = station->faviconURL(),
      .artworkURL = track ? track->artworkURL : std::nullopt,
      .appleMusicID = track ? track->appleMusicID : std::nullopt,
      .appleMusicURL = track ? track->appleMusicURL : std::nullopt,
      .isrc = track ? track->isrc : std::nullopt,
      .shazamID = track ? track->shazamID : std::nullopt,
      .genres = track ? track->genres : std::vector<std::string>{},
      .deviceName = deviceName_,
  });
  // Set after construction, so the same NFC check as in revisions drops an announced title that
  // merely repeats the display title.
  entry->setAnnouncedTitle(distinctAnnouncedTitle(announcedTitle, displayTitle));

  context_.insert(entry);
  // A failed save leaves the entry pending; the next save of the context writes it.
  if (auto saved = context_.save(); !saved) {
    AppLog::Category::logHistorySaveFailure(saved.error().localizedDescription());
  }
  return entry;
}

void PlaybackHistoryRecorder::archiveLastEvent(StoreDate endedAt) {
  // A play without an entry, such as a held station title, is never archived and so can never
  // resume.
  if (!lastEvent_ || !lastEvent_->entryIdentifier) return;
  recentPlays_.push_back(RecentPlay{*lastEvent_, endedAt});
  // Only the newest kMaximumRecentPlays are kept; the oldest are erased from the front in one
  // step.
  if (recentPlays_.size() > kMaximumRecentPlays) {
    recentPlays_.erase(recentPlays_.begin(),
                       recentPlays_.begin() + static_cast<std::ptrdiff_t>(recentPlays_.size() - kMaximumRecentPlays));
  }
}

void PlaybackHistoryRecorder::pruneRecentPlays(StoreDate now) {
  // A play that ended exactly at the window's edge is still eligible.
  std::erase_if(recentPlays_, [&](const RecentPlay& play) { return now - play.endedAt > kResumptionWindow; });
}

bool PlaybackHistoryRecorder::isResumedPlay(const RecentPlay& play, const PersistentIdentifier& stationID,
                                            const std::string& displayTitle,
                                            const std::optional<RecognizedTrack>& recognizedTrack) {
  const LastEvent& event = play.event;
  // Checks run cheapest first: station, entry presence, title, identity, and only then a store
  // fetch.
  if (event.stationID != stationID) return false;
  if (!event.entryIdentifier) return false;
  if (sameTitle(event.displayTitle, displayTitle)) return true;
  if (!recognizedTrack) return false;
  // Example: the same recording reported under a new title on the same station matches here when
  // the identity strings agree.
  if (event.identity && *event.identity == identityOf(*recognizedTrack)) return true;
  // Only now touch the store: the earlier entry's song against the new one.
  const auto entry = entryWithIdentifier(event.entryIdentifier);
  if (!entry) return false;
  const auto storedTrack = entry->recognizedTrack();
  if (!storedTrack) return false;
  // When the identity strings differ, the resolver's song comparison decides between the stored
  // track and the new one.
  return NowPlayingResolver::isSameSong(*storedTrack, *recognizedTrack);
}

std::shared_ptr<RadioStation> PlaybackHistoryRecorder::stationWithIdentifier(const PersistentIdentifier& stationID) {
  return context_.model<RadioStation>(stationID);
}

}  // namespace tovalune::recognition
