#pragma once

// The stored record of one playback-history entry: a song, or a title a station
// announced, heard on one station at one time, with the device that heard it. Entries
// keep their station's name when the station is renamed or deleted; deleting the
// station only makes `station` absent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/model_query.h"
#include "library/persistent_model.h"
#include "library/recognized_track.h"
#include "library/station_metadata_source.h"
#include "library/track_title_source.h"
#include "net/url.h"

namespace tovalune {

class RadioStation;

class PlayedTrack final : public PersistentModel {
 public:
  // Typed keys of the stored attributes, for predicates and sorting.
  struct Property;

  // The values the initialiser sets, in this order; favoritedAt and announcedTitle
  // keep their defaults (absent).
  struct Fields {
    std::string displayTitle{};
    std::optional<std::string> artist{};
    std::optional<std::string> title{};
    std::shared_ptr<RadioStation> station{};
    std::string stationName{};
    StoreDate firstHeardAt = kDistantPast;
    std::optional<std::string> notificationIdentifier{};
    std::int64_t sequenceNumber = 0;
    TrackTitleSource source = TrackTitleSource::stationMetadata;
    std::optional<StationMetadataSource> stationMetadataSource{};
    std::optional<net::Url> stationFaviconURL{};
    std::optional<net::Url> artworkURL{};
    std::optional<std::string> appleMusicID{};
    std::optional<net::Url> appleMusicURL{};
    std::optional<std::string> isrc{};
    std::optional<std::string> shazamID{};
    std::vector<std::string> genres{};
    std::optional<std::string> deviceName{};
  };

  // Every attribute's default: empty display title and station name, heard in the
  // distant past, sequence 0, source "stationMetadata", no genres, the rest absent.
  static std::shared_ptr<PlayedTrack> make();
  static std::shared_ptr<PlayedTrack> make(Fields fields);
  static const platform::EntitySchema& entitySchema();

  PlayedTrack(ConstructionKey, PersistentIdentifier id);

  // --- Stored attributes ---
  const std::string& displayTitle() const;
  void setDisplayTitle(std::string value);
  std::optional<std::string> artist() const;
  void setArtist(std::optional<std::string> value);
  std::optional<std::string> title() const;
  void setTitle(std::optional<std::string> value);
  const std::string& stationName() const;
  void setStationName(std::string value);
  StoreDate firstHeardAt() const;
  void setFirstHeardAt(StoreDate value);
  std::optional<std::string> notificationIdentifier() const;
  void setNotificationIdentifier(std::optional<std::string> value);
  std::int64_t sequenceNumber() const;
  void setSequenceNumber(std::int64_t value);
  const std::string& sourceRawValue() const;
  void setSourceRawValue(std::string value);
  std::optional<std::string> stationMetadataSourceRawValue() const;
  void setStationMetadataSourceRawValue(std::optional<std::string> value);
  std::optional<std::string> stationFaviconURLString() const;
  void setStationFaviconURLString(std::optional<std::string> value);
  std::optional<std::string> artworkURLString() const;
  void setArtworkURLString(std::optional<std::string> value);
  std::optional<std::string> appleMusicID() const;
  void setAppleMusicID(std::optional<std::string> value);
  std::optional<std::string> appleMusicURLString() const;
  void setAppleMusicURLString(std::optional<std::string> value);
  std::optional<std::string> isrc() const;
  void setIsrc(std::optional<std::string> value);
  std::optional<std::string> shazamID() const;
  void setShazamID(std::optional<std::string> value);
  const std::vector<std::string>& genres() const;
  void setGenres(std::vector<std::string> value);
  std::optional<StoreDate> favoritedAt() const;
  void setFavoritedAt(std::optional<StoreDate> value);
  std::optional<std::string> announcedTitle() const;
  void setAnnouncedTitle(std::optional<std::string> value);
  std::optional<std::string> deviceName() const;
  void setDeviceName(std::optional<std::string> value);
  // The station the entry was heard on; absent once that station is deleted.
  std::shared_ptr<RadioStation> station() const;
  void setStation(const std::shared_ptr<RadioStation>& station);

  // --- Derived values ---
  // The song identity key of isrc, appleMusicID, shazamID and displayTitle.
  std::string identity() const;
  // sourceRawValue is exactly "recognized".
  bool isRecognized() const;
  // isrc, appleMusicID or shazamID is present (an empty text counts).
  bool hasCatalogIdentifier() const;
  // The stored texts as URLs, untrimmed and whatever their scheme.
  std::optional<net::Url> appleMusicURL() const;
  std::optional<net::Url> artworkURL() const;
  std::optional<net::Url> stationFaviconURL() const;
  // The song as a recognised track; none without a catalog identifier or a title.
  std::optional<RecognizedTrack> recognizedTrack() const;

  // --- Operations (none saves) ---
  // Copies the track's artist, title, artwork, Apple Music ID and link, ISRC, Shazam ID
  // and genres, absent values included.
  void apply(const RecognizedTrack& track);
  // The entry's station is present and has this identifier.
  bool belongsToStation(const PersistentIdentifier& stationID) const;

  // --- Order and predicates ---
  // The history order: firstHeardAt descending, then sequenceNumber descending.
  static const std::vector<SortDescriptor<PlayedTrack>>& historySortDescriptors();
  // `a` comes before `b` in the history order; false both ways for a full tie.
  static bool isNewer(const PlayedTrack& a, const PlayedTrack& b);
  // The entries whose notificationIdentifier equals `identifier`. An absent identifier
  // matches no entry: the identifier arrives from outside (a notification action).
  static Predicate<PlayedTrack> hasNotificationIdentifier(const std::optional<std::string>& identifier);
};

struct PlayedTrack::Property {
  static constexpr AttributeKey<PlayedTrack, std::string> displayTitle{0};
  static constexpr AttributeKey<PlayedTrack, std::optional<std::string>> artist{1};
  static constexpr AttributeKey<PlayedTrack, std::optional<std::string>> title{2};
  static constexpr AttributeKey<PlayedTrack, std::string> stationName{3};
  static constexpr AttributeKey<PlayedTrack, StoreDate> firstHeardAt{4};
  static constexpr AttributeKey<PlayedTrack, std::optional<std::string>> notificationIdentifier{5};
  static constexpr AttributeKey<PlayedTrack, std::int64_t> sequenceNumber{6};
  static constexpr AttributeKey<PlayedTrack, std::string> sourceRawValue{7};
  static constexpr AttributeKey<PlayedTrack, std::optional<std::string>> stationMetadataSourceRawValue{8};
  static constexpr AttributeKey<PlayedTrack, std::optional<std::string>> stationFaviconURLString{9};
  static constexpr AttributeKey<PlayedTrack, std::optional<std::string>> artworkURLString{10};
  static constexpr AttributeKey<PlayedTrack, std::optional<std::string>> appleMusicID{11};
  static constexpr AttributeKey<PlayedTrack, std::optional<std::string>> appleMusicURLString{12};
  static constexpr AttributeKey<PlayedTrack, std::optional<std::string>> isrc{13};
  static constexpr AttributeKey<PlayedTrack, std::optional<std::string>> shazamID{14};
  static constexpr AttributeKey<PlayedTrack, std::vector<std::string>> genres{15};
  static constexpr AttributeKey<PlayedTrack, std::optional<StoreDate>> favoritedAt{16};
  static constexpr AttributeKey<PlayedTrack, std::optional<std::string>> announcedTitle{17};
  static constexpr AttributeKey<PlayedTrack, std::optional<std::string>> deviceName{18};
  static constexpr AttributeKey<PlayedTrack, ModelReference<RadioStation>> station{19};
};

}  // namespace tovalune
