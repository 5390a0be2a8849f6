/*
 * Defines the stored PlayedTrack entity: its schema, its factories, a typed getter and setter for
 * each attribute, and the values derived from them. Every accessor reads or writes the
 * PersistentModel base by the attribute's Property index, so the order of the schema's attribute
 * list must match the indexes in Property, from displayTitle at 0 to station at 19. Each setter
 * goes through setValue, so each is an observed write that the context saves later; nothing here
 * saves. URLs are stored as text: urlText turns an optional URL into text on the way in, and
 * urlFromOptionalText parses it on the way out. The history order exists twice, as fetch sort
 * descriptors and as isNewer for comparisons in memory, and the two must stay in step.
 */
#include "library/played_track.h"

#include "library/radio_station.h"
#include "library/song_identity.h"
#include "library/url_text.h"

namespace tovalune {
namespace {

using platform::AttributeSchema;
using platform::AttributeType;

// An absent URL stays absent; any other URL is stored as the text toString gives, with no check of
// its scheme.
std::optional<std::string> urlText(const std::optional<net::Url>& url) {
  if (!url) return std::nullopt;
  return url->toString();
}

}  // namespace

// Built once, on the first call, as a function-local static, so every PlayedTrack and every caller
// shares one schema object, which the base keeps by pointer. The attribute list's position is each
// attribute's index, so a new attribute goes at the end and gets the next Property index. The
// station reference uses the nullify delete rule, which is why deleting a RadioStation leaves its
// entries with an absent station. The two-column index on firstHeardAt and sequenceNumber follows
// the same columns as historySortDescriptors.
const platform::EntitySchema& PlayedTrack::entitySchema() {
  static const platform::EntitySchema schema{
      "PlayedTrack",
      {
          AttributeSchema::text("displayTitle", ""),
          AttributeSchema::optional("artist", AttributeType::text),
          AttributeSchema::optional("title", AttributeType::text),
          AttributeSchema::text("stationName", ""),
          AttributeSchema::date("firstHeardAt", kDistantPast.time_since_epoch().count()),
          AttributeSchema::optional("notificationIdentifier", AttributeType::text),
          AttributeSchema::integer("sequenceNumber", 0),
          AttributeSchema::text("sourceRawValue", std::string(rawValue(TrackTitleSource::stationMetadata))),
          AttributeSchema::optional("stationMetadataSourceRawValue", AttributeType::text),
          AttributeSchema::optional("stationFaviconURLString", AttributeType::text),
          AttributeSchema::optional("artworkURLString", AttributeType::text),
          AttributeSchema::optional("appleMusicID", AttributeType::text),
          AttributeSchema::optional("appleMusicURLString", AttributeType::text),
          AttributeSchema::optional("isrc", AttributeType::text),
          AttributeSchema::optional("shazamID", AttributeType::text),
          AttributeSchema::textList("genres"),
          AttributeSchema::optional("favoritedAt", AttributeType::date),
          AttributeSchema::optional("announcedTitle", AttributeType::text),
          AttributeSchema::optional("deviceName", AttributeType::text),
          AttributeSchema::reference("station", "RadioStation", platform::DeleteRule::nullify),
      },
      {},
      // Look-ups by identifier, the history order, the per-station views and the favourites.
      {{"notificationIdentifier"}, {"firstHeardAt", "sequenceNumber"}, {"stationName"}, {"favoritedAt"}},
      // What the History window's search field looks in.
      {"displayTitle", "artist", "title", "stationName"},
  };
  return schema;
}

// ConstructionKey can only be made by PersistentModel and ModelType, so this constructor is public
// for make_shared yet only reachable through createNew, which also gives each record a new
// identifier made of the entity name and a fresh UUID string.
PlayedTrack::PlayedTrack(ConstructionKey, PersistentIdentifier id) : PersistentModel(entitySchema(), std::move(id)) {}

// Nothing is written after creation, so every attribute holds the default the schema gives it.
std::shared_ptr<PlayedTrack> PlayedTrack::make() { return createNew<PlayedTrack>(); }

// Writes every field through its public setter in the order Fields lists them; favoritedAt and
// announcedTitle are never written here and keep their schema defaults. Enum fields are stored as
// their raw-value text, and URLs as text through urlText. The station goes through
// setReferencedModel, so a deleted station, or one of another entity, is stored as absent.
std::shared_ptr<PlayedTrack> PlayedTrack::make(Fields fields) {
  auto track = createNew<PlayedTrack>();
  track->setDisplayTitle(std::move(fields.displayTitle));
  track->setArtist(std::move(fields.artist));
  track->setTitle(std::move(fields.title));
  track->setStation(fields.station);
  track->setStationName(std::move(fields.stationName));
  track->setFirstHeardAt(fields.firstHeardAt);
  track->setNotificationIdentifier(std::move(fields.notificationIdentifier));
  track->setSequenceNumber(fields.sequenceNumber);
  track->setSourceRawValue(std::string(rawValue(fields.source)));
  // An absent metadata source stays absent; a present one becomes its raw-value text, the same
  // form RadioStation stores.
  track->setStationMetadataSourceRawValue(
      fields.stationMetadataSource ? std::optional<std::string>(rawValue(*fields.stationMetadataSource)) : std::nullopt);
  track->setStationFaviconURLString(urlText(fields.stationFaviconURL));
  track->setArtworkURLString(urlText(fields.artworkURL));
  track->setAppleMusicID(std::move(fields.appleMusicID));
  track->setAppleMusicURLString(urlText(fields.appleMusicURL));
  track->setIsrc(std::move(fields.isrc));
  track->setShazamID(std::move(fields.shazamID));
  track->setGenres(std::move(fields.genres));
  track->setDeviceName(std::move(fields.deviceName));
  return track;
}

// Each pair reads or writes one attribute by its Property index. toStoreValue picks the stored
// kind from the argument's C++ type, so the type in Property, the accessor's type and the schema's
// attribute type must all agree for the same index.
const std::string& PlayedTrack::displayTitle() const { return textValue(Property::displayTitle.index()); }
void PlayedTrack::setDisplayTitle(std::string value) { setValue(Property::displayTitle.index(), toStoreValue(std::move(value))); }
std::optional<std::string> PlayedTrack::artist() const { return optionalTextValue(Property::artist.index()); }
void PlayedTrack::setArtist(std::optional<std::string> value) { setValue(Property::artist.index(), toStoreValue(std::move(value))); }
std::optional<std::string> PlayedTrack::title() const { return optionalTextValue(Property::title.index()); }
void PlayedTrack::setTitle(std::optional<std::string> value) { setValue(Property::title.index(), toStoreValue(std::move(value))); }
const std::string& PlayedTrack::stationName() const { return textValue(Property::stationName.index()); }
void PlayedTrack::setStationName(std::string value) { setValue(Property::stationName.index(), toStoreValue(std::move(value))); }
StoreDate PlayedTrack::firstHeardAt() const { return dateValue(Property::firstHeardAt.index()); }
void PlayedTrack::setFirstHeardAt(StoreDate value) { setValue(Property::firstHeardAt.index(), toStoreValue(value)); }
std::optional<std::string> PlayedTrack::notificationIdentifier() const { return optionalTextValue(Property::notificationIdentifier.index()); }
void PlayedTrack::setNotificationIdentifier(std::optional<std::string> value) { setValue(Property::notificationIdentifier.index(), toStoreValue(std::move(value))); }
std::int64_t PlayedTrack::sequenceNumber() const { return integerValue(Property::sequenceNumber.index()); }
void PlayedTrack::setSequenceNumber(std::int64_t value) { setValue(Property::sequenceNumber.index(), toStoreValue(value)); }
const std::string& PlayedTrack::sourceRawValue() const { return textValue(Property::sourceRawValue.index()); }
void PlayedTrack::setSourceRawValue(std::string value) { setValue(Property::sourceRawValue.index(), toStoreValue(std::move(value))); }
std::optional<std::string> PlayedTrack::stationMetadataSourceRawValue() const { return optionalTextValue(Property::stationMetadataSourceRawValue.index()); }
void PlayedTrack::setStationMetadataSourceRawValue(std::optional<std::string> value) { setValue(Property::stationMetadataSourceRawValue.index(), toStoreValue(std::move(value))); }
std::optional<std::string> PlayedTrack::stationFaviconURLString() const { return optionalTextValue(Property::stationFaviconURLString.index()); }
void PlayedTrack::setStationFaviconURLString(std::optional<std::string> value) { setValue(Property::stationFaviconURLString.index(), toStoreValue(std::move(value))); }
std::optional<std::string> PlayedTrack::artworkURLString() const { return optionalTextValue(Property::artworkURLString.index()); }
void PlayedTrack::setArtworkURLString(std::optional<std::string> value) { setValue(Property::artworkURLString.index(), toStoreValue(std::move(value))); }
std::optional<std::string> PlayedTrack::appleMusicID() const { return optionalTextValue(Property::appleMusicID.index()); }
void PlayedTrack::setAppleMusicID(std::optional<std::string> value) { setValue(Property::appleMusicID.index(), toStoreValue(std::move(value))); }
std::optional<std::string> PlayedTrack::appleMusicURLString() const { return optionalTextValue(Property::appleMusicURLString.index()); }
void PlayedTrack::setAppleMusicURLString(std::optional<std::string> value) { setValue(Property::appleMusicURLString.index(), toStoreValue(std::move(value))); }
std::optional<std::string> PlayedTrack::isrc() const { return optionalTextValue(Property::isrc.index()); }
void PlayedTrack::setIsrc(std::optional<std::string> value) { setValue(Property::isrc.index(), toStoreValue(std::move(value))); }
std::optional<std::string> PlayedTrack::shazamID() const { return optionalTextValue(Property::shazamID.index()); }
void PlayedTrack::setShazamID(std::optional<std::string> value) { setValue(Property::shazamID.index(), toStoreValue(std::move(value))); }
const std::vector<std::string>& PlayedTrack::genres() const { return textListValue(Property::genres.index()); }
void PlayedTrack::setGenres(std::vector<std::string> value) { setValue(Property::genres.index(), toStoreValue(std::move(value))); }
std::optional<StoreDate> PlayedTrack::favoritedAt() const { return optionalDateValue(Property::favoritedAt.index()); }
void PlayedTrack::setFavoritedAt(std::optional<StoreDate> value) { setValue(Property::favoritedAt.index(), toStoreValue(std::move(value))); }
std::optional<std::string> PlayedTrack::announcedTitle() const { return optionalTextValue(Property::announcedTitle.index()); }
void PlayedTrack::setAnnouncedTitle(std::optional<std::string> value) { setValue(Property::announcedTitle.index(), toStoreValue(std::move(value))); }
std::optional<std::string> PlayedTrack::deviceName() const { return optionalTextValue(Property::deviceName.index()); }
void PlayedTrack::setDeviceName(std::optional<std::string> value) { setValue(Property::deviceName.index(), toStoreValue(std::move(value))); }

// The cast is unchecked. It relies on attribute 19 only ever holding a RadioStation: the schema
// names "RadioStation" as its target, and setReferencedModel stores a record of another entity as
// absent. The result is null when the reference is absent, deleted or not found in the context.
std::shared_ptr<RadioStation> PlayedTrack::station() const {
  return std::static_pointer_cast<RadioStation>(referencedModel(Property::station.index()));
}

// A station that is in no context yet joins this entry's context through setReferencedModel.
void PlayedTrack::setStation(const std::shared_ptr<RadioStation>& station) {
  setReferencedModel(Property::station.index(), station);
}

// Hands all four candidates to SongIdentity in this order; which one the key is built from is
// decided there.
std::string PlayedTrack::identity() const {
  return SongIdentity::identity(isrc(), appleMusicID(), shazamID(), displayTitle());
}

// Compares raw text, so a stored value that names no known source simply counts as not recognised.
bool PlayedTrack::isRecognized() const { return sourceRawValue() == rawValue(TrackTitleSource::recognized); }

// Tests presence only, so an entry whose isrc is an empty text still counts as having a catalog
// identifier.
bool PlayedTrack::hasCatalogIdentifier() const {
  return isrc().has_value() || appleMusicID().has_value() || shazamID().has_value();
}

// Unlike RadioStation's faviconURL and homepageURL, these three keep URLs of any scheme.
std::optional<net::Url> PlayedTrack::appleMusicURL() const { return urlFromOptionalText(appleMusicURLString()); }

std::optional<net::Url> PlayedTrack::artworkURL() const { return urlFromOptionalText(artworkURLString()); }

std::optional<net::Url> PlayedTrack::stationFaviconURL() const { return urlFromOptionalText(stationFaviconURLString()); }

// Two gates, checked in order: no catalog identifier gives none, then no title gives none. For
// example, an entry with only a displayTitle from station metadata gives none, while one with isrc
// "" and title "Song" gives a track. The station, favourite date, source and device are not part
// of the result.
std::optional<RecognizedTrack> PlayedTrack::recognizedTrack() const {
  if (!hasCatalogIdentifier()) return std::nullopt;
  auto songTitle = title();
  if (!songTitle) return std::nullopt;
  return RecognizedTrack{
      .displayTitle = displayTitle(),
      .artist = artist(),
      .title = std::move(*songTitle),
      .artworkURL = artworkURL(),
      .appleMusicID = appleMusicID(),
      .appleMusicURL = appleMusicURL(),
      .isrc = isrc(),
      .shazamID = shazamID(),
      .genres = genres(),
  };
}

// Writes every field even when the track's value is absent, so an absent artwork URL clears a
// stored one. displayTitle and the source are left alone, although recognizedTrack does read
// displayTitle. Each write notifies observers even when the value is unchanged.
void PlayedTrack::apply(const RecognizedTrack& track) {
  setArtist(track.artist);
  setTitle(track.title);
  setArtworkURLString(urlText(track.artworkURL));
  setAppleMusicID(track.appleMusicID);
  setAppleMusicURLString(urlText(track.appleMusicURL));
  setIsrc(track.isrc);
  setShazamID(track.shazamID);
  setGenres(track.genres);
}

// Goes through station(), which may look the station up in the context; a deleted or missing
// station gives null and so false.
bool PlayedTrack::belongsToStation(const PersistentIdentifier& stationID) const {
  const auto current = station();
  return current && current->persistentModelID() == stationID;
}

// Built once and shared. Both keys are descending, matching isNewer and the schema's index on
// these two columns.
const std::vector<SortDescriptor<PlayedTrack>>& PlayedTrack::historySortDescriptors() {
  static const std::vector<SortDescriptor<PlayedTrack>> descriptors{Property::firstHeardAt.descending(),
                                                                    Property::sequenceNumber.descending()};
  return descriptors;
}

// A strict order fit for std::sort: at equal firstHeardAt the higher sequenceNumber wins. For
// example, a heard at 10:00 with sequence 3 and b at 10:00 with sequence 2 gives true for (a, b)
// and false for (b, a); two entries equal in both give false either way.
bool PlayedTrack::isNewer(const PlayedTrack& a, const PlayedTrack& b) {
  if (a.firstHeardAt() == b.firstHeardAt()) return a.sequenceNumber() > b.sequenceNumber();
  return a.firstHeardAt() > b.firstHeardAt();
}

// The early return means entries that lack an identifier are never returned for an absent one;
// only a present identifier reaches the equality predicate.
Predicate<PlayedTrack> PlayedTrack::hasNotificationIdentifier(const std::optional<std::string>& identifier) {
  if (!identifier) return Predicate<PlayedTrack>::never();
  return Property::notificationIdentifier == identifier;
}

}  // namespace tovalune
