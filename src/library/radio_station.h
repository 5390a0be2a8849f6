#pragma once

// The stored record of one station the listener keeps: name and stream address, place
// and enabled flag in the list, details copied from the station directory, and what
// playback has learned about how the station announces song titles.
//
// Attributes are stored in schema order; every write is an observed change saved by
// the caller's save(). None of the operations here saves.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "concurrency/clock.h"
#include "library/model_query.h"
#include "library/persistent_model.h"
#include "library/radio_browser_station.h"
#include "library/station_metadata_source.h"
#include "net/url.h"

namespace tovalune {

class ModelContext;
class PlayedTrack;

class RadioStation final : public PersistentModel {
 public:
  // Typed keys of the stored attributes, for predicates and sorting.
  struct Property;

  // The values the initialiser sets; every other attribute keeps its default.
  struct Fields {
    std::string name{};
    std::string streamURLString{};
    bool isEnabled = true;
    std::int64_t sortOrder = 0;
    StoreDate createdAt = kDistantPast;
    std::optional<std::string> directoryStationUUID{};
    StationMetadataSource metadataSource = StationMetadataSource::unknown;
    std::optional<bool> publishesTrackTitles{};
    std::optional<StoreDate> metadataObservedAt{};
  };

  // The result of insertFromDirectory().
  struct DirectoryInsertion {
    std::shared_ptr<RadioStation> station;
    bool inserted = false;
  };

  // Every attribute's default: two empty texts, enabled, sort order 0, created in the
  // distant past, "unknown" metadata, everything optional absent.
  static std::shared_ptr<RadioStation> make();
  // The defaults, then the given fields written in order (each an observed change).
  static std::shared_ptr<RadioStation> make(Fields fields);
  static const platform::EntitySchema& entitySchema();

  RadioStation(ConstructionKey, PersistentIdentifier id);

  // --- Stored attributes ---
  const std::string& name() const;
  void setName(std::string value);
  const std::string& streamURLString() const;
  void setStreamURLString(std::string value);
  bool isEnabled() const;
  void setIsEnabled(bool value);
  std::int64_t sortOrder() const;
  void setSortOrder(std::int64_t value);
  StoreDate createdAt() const;
  void setCreatedAt(StoreDate value);
  std::optional<std::string> directoryStationUUID() const;
  void setDirectoryStationUUID(std::optional<std::string> value);
  std::optional<std::string> directoryName() const;
  void setDirectoryName(std::optional<std::string> value);
  std::optional<std::string> directoryResolvedURLString() const;
  void setDirectoryResolvedURLString(std::optional<std::string> value);
  std::optional<std::string> directoryHomepageURLString() const;
  void setDirectoryHomepageURLString(std::optional<std::string> value);
  std::optional<std::string> directoryFaviconURLString() const;
  void setDirectoryFaviconURLString(std::optional<std::string> value);
  std::optional<std::string> directoryTagsString() const;
  void setDirectoryTagsString(std::optional<std::string> value);
  std::optional<std::string> directoryCountry() const;
  void setDirectoryCountry(std::optional<std::string> value);
  std::optional<std::string> directoryCountryCode() const;
  void setDirectoryCountryCode(std::optional<std::string> value);
  std::optional<std::string> directoryLanguage() const;
  void setDirectoryLanguage(std::optional<std::string> value);
  std::optional<std::string> directoryCodec() const;
  void setDirectoryCodec(std::optional<std::string> value);
  std::optional<std::int64_t> directoryBitrate() const;
  void setDirectoryBitrate(std::optional<std::int64_t> value);
  std::optional<bool> directoryIsHLS() const;
  void setDirectoryIsHLS(std::optional<bool> value);
  std::optional<std::int64_t> directoryVotes() const;
  void setDirectoryVotes(std::optional<std::int64_t> value);
  std::optional<bool> directoryLastCheckOK() const;
  void setDirectoryLastCheckOK(std::optional<bool> value);
  std::optional<StoreDate> directoryLastCheckAt() const;
  void setDirectoryLastCheckAt(std::optional<StoreDate> value);
  std::optional<StoreDate> directoryRefreshedAt() const;
  void setDirectoryRefreshedAt(std::optional<StoreDate> value);
  const std::string& metadataSourceRawValue() const;
  void setMetadataSourceRawValue(std::string value);
  std::optional<bool> publishesTrackTitles() const;
  void setPublishesTrackTitles(std::optional<bool> value);
  std::optional<std::int64_t> metadataDisputes() const;
  void setMetadataDisputes(std::optional<std::int64_t> value);
  std::optional<StoreDate> metadataObservedAt() const;
  void setMetadataObservedAt(std::optional<StoreDate> value);

  // The history entries heard on this station (the inverse of PlayedTrack::station),
  // pending changes included; empty when the station is in no context or the fetch fails.
  std::vector<std::shared_ptr<PlayedTrack>> playedTracks() const;

  // --- Derived values ---
  // streamURLString trimmed of white space and line breaks, as a URL.
  std::optional<net::Url> streamURL() const;
  // streamURL's scheme is exactly "http" or "https" ("HTTP" is not).
  bool hasPlayableStreamURL() const;
  // The stored addresses (untrimmed) when they parse and the scheme is exactly http(s).
  std::optional<net::Url> faviconURL() const;
  std::optional<net::Url> homepageURL() const;
  // More than two disputes are counted.
  bool titlesOftenDisputed() const;
  // metadataSourceRawValue read as a source; "unknown" for any other text.
  StationMetadataSource metadataSource() const;
  void setMetadataSource(StationMetadataSource source);
  bool isFromDirectory() const;
  // directoryTagsString split at ",", trimmed, empty parts dropped.
  std::vector<std::string> directoryTags() const;
  // Codec, "<bitrate> kbps" and "HLS", those present, joined with " · ".
  std::optional<std::string> technicalSummary() const;
  // Country and language, those present, joined with " · ".
  std::optional<std::string> locationSummary() const;
  // The "Track info: ..." line of the station's details.
  std::string trackInfoDescription() const;
  // The same without its "Track info: " label, starting with a capital letter, for
  // places that show the label beside it.
  std::string trackInfoValue() const;

  // --- Operations (none saves) ---
  // metadataDisputes + 1, at most kMaximumMetadataDisputes; absent counts as 0.
  void recordMetadataDispute();
  // metadataDisputes - 1, at least 0; absent counts as 0.
  void recordMetadataAgreement();
  // Writes the directory attributes from `record` and `refreshedAt`.
  void applyDirectoryDetails(const RadioBrowserStation& record, StoreDate refreshedAt);
  // The record is this station: the same directory UUID, or a shared stream-address key.
  bool matches(const RadioBrowserStation& record) const;
  bool hasIdentifier(const PersistentIdentifier& id) const { return persistentModelID() == id; }

  // The one insertion of a station from a directory or suggested record: the first
  // station of `stations` that matches the record, unchanged, or a new station at the
  // end of that list inserted into `context` (not saved). `stations` is the only source
  // of matches and of the next sort order.
  static DirectoryInsertion insertFromDirectory(const RadioBrowserStation& record, ModelContext& context,
                                                const std::vector<std::shared_ptr<RadioStation>>& stations,
                                                StoreDate refreshedAt, const WallClock& clock = WallClock::system());

  // --- Duplicate merge: one station synced from several devices ---
  // Merges stations that are one station into the oldest of them (merge order below):
  // the same directory UUID, or a shared stream-address key. Moves the history, takes
  // over newer learned metadata and directory details, deletes the duplicates and saves.
  // Returns how many were merged; 0 when there was nothing to merge or anything failed
  // (a failed save rolls the context back and is logged).
  static std::int64_t mergeDuplicates(ModelContext& context);
  // At most two keys, computed afresh: the key of streamURL(), then the key of
  // directoryResolvedURLString (untrimmed); each left out when its URL is none.
  static std::vector<std::string> streamAddressKeys(const RadioStation& station);
  // Older createdAt first; then the smaller streamURLString, the smaller name (texts in
  // code-point order after canonical normalisation), and at last the smaller persistent
  // identifier, so every device keeps the same station of an exact tie.
  static bool precedesInMergeOrder(const RadioStation& first, const RadioStation& second);
  // Merges `duplicate` into `kept` (history, newer metadata, newer directory details);
  // neither deletes nor saves.
  static void absorbDuplicate(const RadioStation& duplicate, const std::shared_ptr<RadioStation>& kept);

  // The name lower-cased, letters and numbers only.
  static std::string nameKey(std::string_view name);

  // The dispute count stays within 0 to this.
  static constexpr std::int64_t kMaximumMetadataDisputes = 6;
  // More disputes than this make the station's titles unreliable.
  static constexpr std::int64_t kOftenDisputedThreshold = 2;
};

struct RadioStation::Property {
  static constexpr AttributeKey<RadioStation, std::string> name{0};
  static constexpr AttributeKey<RadioStation, std::string> streamURLString{1};
  static constexpr AttributeKey<RadioStation, bool> isEnabled{2};
  static constexpr AttributeKey<RadioStation, std::int64_t> sortOrder{3};
  static constexpr AttributeKey<RadioStation, StoreDate> createdAt{4};
  static constexpr AttributeKey<RadioStation, std::optional<std::string>> directoryStationUUID{5};
  static constexpr AttributeKey<RadioStation, std::optional<std::string>> directoryName{6};
  static constexpr AttributeKey<RadioStation, std::optional<std::string>> directoryResolvedURLString{7};
  static constexpr AttributeKey<RadioStation, std::optional<std::string>> directoryHomepageURLString{8};
  static constexpr AttributeKey<RadioStation, std::optional<std::string>> directoryFaviconURLString{9};
  static constexpr AttributeKey<RadioStation, std::optional<std::string>> directoryTagsString{10};
  static constexpr AttributeKey<RadioStation, std::optional<std::string>> directoryCountry{11};
  static constexpr AttributeKey<RadioStation, std::optional<std::string>> directoryCountryCode{12};
  static constexpr AttributeKey<RadioStation, std::optional<std::string>> directoryLanguage{13};
  static constexpr AttributeKey<RadioStation, std::optional<std::string>> directoryCodec{14};
  static constexpr AttributeKey<RadioStation, std::optional<std::int64_t>> directoryBitrate{15};
  static constexpr AttributeKey<RadioStation, std::optional<bool>> directoryIsHLS{16};
  static constexpr AttributeKey<RadioStation, std::optional<std::int64_t>> directoryVotes{17};
  static constexpr AttributeKey<RadioStation, std::optional<bool>> directoryLastCheckOK{18};
  static constexpr AttributeKey<RadioStation, std::optional<StoreDate>> directoryLastCheckAt{19};
  static constexpr AttributeKey<RadioStation, std::optional<StoreDate>> directoryRefreshedAt{20};
  static constexpr AttributeKey<RadioStation, std::string> metadataSourceRawValue{21};
  static constexpr AttributeKey<RadioStation, std::optional<bool>> publishesTrackTitles{22};
  static constexpr AttributeKey<RadioStation, std::optional<std::int64_t>> metadataDisputes{23};
  static constexpr AttributeKey<RadioStation, std::optional<StoreDate>> metadataObservedAt{24};
};

}  // namespace tovalune
