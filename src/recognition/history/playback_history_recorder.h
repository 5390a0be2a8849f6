#pragma once

// Turns the title changes of the playing station into playback-history entries. Each new
// title is a repeat of the current one (ignored), a station title without recognition
// (remembered, no entry), the return of a song that was interrupted only briefly (its
// entry is taken up again), or a new song (a new entry). A later enrichment or
// correction of the current title revises its entry in place, or makes the entry late
// when there was none.
//
// One recorder lives as long as the application; the shell calls it on the main thread
// with the main model context. Times are wall-clock dates given by the caller. Store
// failures never stop it: a failed save is logged and the entry stays pending in the
// context for the next save.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/model_context.h"
#include "library/played_track.h"
#include "library/radio_station.h"
#include "library/recognized_track.h"
#include "library/station_metadata_source.h"
#include "library/track_title_source.h"
#include "recognition/history/local_device_name.h"

namespace tovalune::recognition {

class PlaybackHistoryRecorder {
 public:
  // The most recent title change the recorder accepted.
  struct LastEvent {
    PersistentIdentifier stationID;
    std::string displayTitle;
    // The song identity key of the recognised song, when one was known.
    std::optional<std::string> identity;
    // The notificationIdentifier of the entry of this title; none when none was made.
    std::optional<std::string> entryIdentifier;
    // When the title was first heard.
    StoreDate heardAt;
    std::optional<StationMetadataSource> stationMetadataSource;

    friend bool operator==(const LastEvent&, const LastEvent&) = default;
  };

  // A play that ended and had an entry; it may be taken up again for a while.
  struct RecentPlay {
    LastEvent event;
    StoreDate endedAt;

    friend bool operator==(const RecentPlay&, const RecentPlay&) = default;
  };

  struct Revision {
    enum class Kind {
      // The current entry was changed in place.
      updated,
      // The current title had no entry; it was made now.
      created,
    };
    Kind kind;
    std::shared_ptr<PlayedTrack> entry;
  };

  // A song that comes back within this time after its play ended was only interrupted
  // (a station ident, a news flash, a short ad break) and keeps its entry.
  static constexpr std::chrono::seconds kResumptionWindow{600};
  // Interruptions rarely hold more songs than this; older plays are forgotten.
  static constexpr std::size_t kMaximumRecentPlays = 8;

  // Continues the sequence numbering from the store and fills in missing station logos
  // of older entries. `context` must outlive the recorder. `deviceName` is stamped on
  // every entry made.
  explicit PlaybackHistoryRecorder(ModelContext& context,
                                   std::optional<std::string> deviceName = localDeviceName());
  PlaybackHistoryRecorder(const PlaybackHistoryRecorder&) = delete;
  PlaybackHistoryRecorder& operator=(const PlaybackHistoryRecorder&) = delete;

  // A new title of `station`: the entry made for it, or null when none was made (a
  // repeat, a station title without recognition, a resumed song).
  std::shared_ptr<PlayedTrack> record(const std::string& displayTitle, const std::shared_ptr<RadioStation>& station,
                                      TrackTitleSource source, const std::optional<RecognizedTrack>& recognizedTrack,
                                      std::optional<StationMetadataSource> stationMetadataSource, StoreDate heardAt);

  // An enriched or corrected title of the current song: none when the current title is of
  // another station, or when no entry was changed or made.
  std::optional<Revision> reviseCurrentEntry(const PersistentIdentifier& stationID, const std::string& displayTitle,
                                             TrackTitleSource source,
                                             const std::optional<RecognizedTrack>& recognizedTrack,
                                             const std::optional<std::string>& announcedTitle);

  // The station's title was cleared at `time`.
  void titleEnded(const PersistentIdentifier& stationID, StoreDate time);

  // The entry whose notificationIdentifier is `identifier`, pending ones included; null
  // for an absent identifier, no match or a failed fetch.
  std::shared_ptr<PlayedTrack> entryWithIdentifier(const std::optional<std::string>& identifier);

  const std::optional<LastEvent>& lastEvent() const { return lastEvent_; }
  // Oldest first.
  const std::vector<RecentPlay>& recentPlays() const { return recentPlays_; }
  std::int64_t nextSequenceNumber() const { return nextSequenceNumber_; }
  const std::optional<std::string>& deviceName() const { return deviceName_; }

 private:
  std::shared_ptr<PlayedTrack> createEntry(const std::string& displayTitle,
                                           const std::shared_ptr<RadioStation>& station, TrackTitleSource source,
                                           const std::optional<RecognizedTrack>& recognizedTrack,
                                           const std::optional<std::string>& announcedTitle,
                                           std::optional<StationMetadataSource> stationMetadataSource,
                                           StoreDate heardAt);
  void archiveLastEvent(StoreDate endedAt);
  void pruneRecentPlays(StoreDate now);
  bool isResumedPlay(const RecentPlay& play, const PersistentIdentifier& stationID, const std::string& displayTitle,
                     const std::optional<RecognizedTrack>& recognizedTrack);
  std::shared_ptr<RadioStation> stationWithIdentifier(const PersistentIdentifier& stationID);

  ModelContext& context_;
  std::optional<std::string> deviceName_;
  std::optional<LastEvent> lastEvent_;
  std::vector<RecentPlay> recentPlays_;
  std::int64_t nextSequenceNumber_ = 1;
};

}  // namespace tovalune::recognition
