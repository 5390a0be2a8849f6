/*
 * Defines the stored RadioStation entity: its schema, its factories, typed accessors over the
 * PersistentModel base, and the derived values that the UI and directory matching use. Directory
 * data lives in optional attributes named "directory…", which applyDirectoryDetails fills from a
 * RadioBrowserStation; the tags, summaries, favicon and homepage read them back. Track-title
 * behaviour is stored as a raw source text, publishesTrackTitles and a capped dispute count. The
 * dispute and agreement methods move that count, and trackInfoText turns all three into
 * user-facing text. playedTracks is not stored on the station but fetched from the context through
 * PlayedTrack's station reference, whose inverse the schema declares. Matching a directory record
 * tries the directory UUID first, then normalised stream-address keys.
 */
#include "library/radio_station.h"

#include <algorithm>

#include "library/model_context.h"
#include "library/played_track.h"
#include "library/stream_address_key.h"
#include "library/station_names.h"
#include "library/url_text.h"
#include "text/number_format.h"
#include "text/trim.h"

namespace tovalune {
namespace {

using platform::AttributeSchema;
using platform::AttributeType;

// " · " (U+00B7 between blanks) between the parts of a summary line.
constexpr std::string_view kSummarySeparator = " \u00B7 ";

// No parts gives absent rather than an empty text. The separator is skipped only while the result
// is still empty; every caller in this file passes only non-empty parts, so each part after the
// first gets exactly one. For example, {"MP3", "HLS"} gives "MP3 · HLS".
std::optional<std::string> joinedSummary(const std::vector<std::string>& parts) {
  if (parts.empty()) return std::nullopt;
  std::string joined;
  for (const auto& part : parts) {
    if (!joined.empty()) joined += kSummarySeparator;
    joined += part;
  }
  return joined;
}

// Lets applyDirectoryDetails store a directory field that came back empty as absent instead of as
// an empty text, so readers need only test presence.
std::optional<std::string> nonEmpty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// Keeps only URLs that both parse and pass hasWebScheme; an unparsable text or any other scheme
// gives absent.
std::optional<net::Url> webURL(const std::optional<std::string>& text) {
  auto url = urlFromOptionalText(text);
  if (!url || !hasWebScheme(*url)) return std::nullopt;
  return url;
}

}  // namespace

// Built once and shared by every station. Each attribute's position in this list is the index its
// accessor uses, so new attributes go at the end. isEnabled defaults to true and the metadata
// source to "unknown". The directory tags are stored as one comma-joined text. The inverse
// relationship ties "playedTracks" to PlayedTrack's "station" reference.
const platform::EntitySchema& RadioStation::entitySchema() {
  static const platform::EntitySchema schema{
      "RadioStation",
      {
          AttributeSchema::text("name", ""),
          AttributeSchema::text("streamURLString", ""),
          AttributeSchema::boolean("isEnabled", true),
          AttributeSchema::integer("sortOrder", 0),
          AttributeSchema::date("createdAt", kDistantPast.time_since_epoch().count()),
          AttributeSchema::optional("directoryStationUUID", AttributeType::text),
          AttributeSchema::optional("directoryName", AttributeType::text),
          AttributeSchema::optional("directoryResolvedURLString", AttributeType::text),
          AttributeSchema::optional("directoryHomepageURLString", AttributeType::text),
          AttributeSchema::optional("directoryFaviconURLString", AttributeType::text),
          AttributeSchema::optional("directoryTagsString", AttributeType::text),
          AttributeSchema::optional("directoryCountry", AttributeType::text),
          AttributeSchema::optional("directoryCountryCode", AttributeType::text),
          AttributeSchema::optional("directoryLanguage", AttributeType::text),
          AttributeSchema::optional("directoryCodec", AttributeType::text),
          AttributeSchema::optional("directoryBitrate", AttributeType::integer),
          AttributeSchema::optional("directoryIsHLS", AttributeType::boolean),
          AttributeSchema::optional("directoryVotes", AttributeType::integer),
          AttributeSchema::optional("directoryLastCheckOK", AttributeType::boolean),
          AttributeSchema::optional("directoryLastCheckAt", AttributeType::date),
          AttributeSchema::optional("directoryRefreshedAt", AttributeType::date),
          AttributeSchema::text("metadataSourceRawValue", std::string(rawValue(StationMetadataSource::unknown))),
          AttributeSchema::optional("publishesTrackTitles", AttributeType::boolean),
          AttributeSchema::optional("metadataDisputes", AttributeType::integer),
          AttributeSchema::optional("metadataObservedAt", AttributeType::date),
      },
      {platform::InverseRelationship{"playedTracks", "PlayedTrack", "station"}},
      {},
  };
  return schema;
}

// As with PlayedTrack, the ConstructionKey limits construction to createNew, which gives each
// station a fresh identifier.
RadioStation::RadioStation(ConstructionKey, PersistentIdentifier id) : PersistentModel(entitySchema(), std::move(id)) {}

std::shared_ptr<RadioStation> RadioStation::make() { return createNew<RadioStation>(); }

// Writes only the fields Fields carries; every other directory attribute and the dispute count
// keep their defaults until applyDirectoryDetails or the metadata methods write them.
std::shared_ptr<RadioStation> RadioStation::make(Fields fields) {
  auto station = createNew<RadioStation>();
  station->setName(std::move(fields.name));
  station->setStreamURLString(std::move(fields.streamURLString));
  station->setIsEnabled(fields.isEnabled);
  station->setSortOrder(fields.sortOrder);
  station->setCreatedAt(fields.createdAt);
  station->setDirectoryStationUUID(std::move(fields.directoryStationUUID));
  station->setMetadataSource(fields.metadataSource);
  station->setPublishesTrackTitles(fields.publishesTrackTitles);
  station->setMetadataObservedAt(fields.metadataObservedAt);
  return station;
}

// Each pair reads or writes one attribute by its Property index, and toStoreValue picks the stored
// kind from the argument's C++ type, so those types must match the schema's.
const std::string& RadioStation::name() const { return textValue(Property::name.index()); }
void RadioStation::setName(std::string value) { setValue(Property::name.index(), toStoreValue(std::move(value))); }
const std::string& RadioStation::streamURLString() const { return textValue(Property::streamURLString.index()); }
void RadioStation::setStreamURLString(std::string value) { setValue(Property::streamURLString.index(), toStoreValue(std::move(value))); }
bool RadioStation::isEnabled() const { return booleanValue(Property::isEnabled.index()); }
void RadioStation::setIsEnabled(bool value) { setValue(Property::isEnabled.index(), toStoreValue(value)); }
std::int64_t RadioStation::sortOrder() const { return integerValue(Property::sortOrder.index()); }
void RadioStation::setSortOrder(std::int64_t value) { setValue(Property::sortOrder.index(), toStoreValue(value)); }
StoreDate RadioStation::createdAt() const { return dateValue(Property::createdAt.index()); }
void RadioStation::setCreatedAt(StoreDate value) { setValue(Property::createdAt.index(), toStoreValue(value)); }
std::optional<std::string> RadioStation::directoryStationUUID() const { return optionalTextValue(Property::directoryStationUUID.index()); }
void RadioStation::setDirectoryStationUUID(std::optional<std::string> value) { setValue(Property::directoryStationUUID.index(), toStoreValue(std::move(value))); }
std::optional<std::string> RadioStation::directoryName() const { return optionalTextValue(Property::directoryName.index()); }
void RadioStation::setDirectoryName(std::optional<std::string> value) { setValue(Property::directoryName.index(), toStoreValue(std::move(value))); }
std::optional<std::string> RadioStation::directoryResolvedURLString() const { return optionalTextValue(Property::directoryResolvedURLString.index()); }
void RadioStation::setDirectoryResolvedURLString(std::optional<std::string> value) { setValue(Property::directoryResolvedURLString.index(), toStoreValue(std::move(value))); }
std::optional<std::string> RadioStation::directoryHomepageURLString() const { return optionalTextValue(Property::directoryHomepageURLString.index()); }
void RadioStation::setDirectoryHomepageURLString(std::optional<std::string> value) { setValue(Property::directoryHomepageURLString.index(), toStoreValue(std::move(value))); }
std::optional<std::string> RadioStation::directoryFaviconURLString() const { return optionalTextValue(Property::directoryFaviconURLString.index()); }
void RadioStation::setDirectoryFaviconURLString(std::optional<std::string> value) { setValue(Property::directoryFaviconURLString.index(), toStoreValue(std::move(value))); }
std::optional<std::string> RadioStation::directoryTagsString() const { return optionalTextValue(Property::directoryTagsString.index()); }
void RadioStation::setDirectoryTagsString(std::optional<std::string> value) { setValue(Property::directoryTagsString.index(), toStoreValue(std::move(value))); }
std::optional<std::string> RadioStation::directoryCountry() const { return optionalTextValue(Property::directoryCountry.index()); }
void RadioStation::setDirectoryCountry(std::optional<std::string> value) { setValue(Property::directoryCountry.index(), toStoreValue(std::move(value))); }
std::optional<std::string> RadioStation::directoryCountryCode() const { return optionalTextValue(Property::directoryCountryCode.index()); }
void RadioStation::setDirectoryCountryCode(std::optional<std::string> value) { setValue(Property::directoryCountryCode.index(), toStoreValue(std::move(value))); }
std::optional<std::string> RadioStation::directoryLanguage() const { return optionalTextValue(Property::directoryLanguage.index()); }
void RadioStation::setDirectoryLanguage(std::optional<std::string> value) { setValue(Property::directoryLanguage.index(), toStoreValue(std::move(value))); }
std::optional<std::string> RadioStation::directoryCodec() const { return optionalTextValue(Property::directoryCodec.index()); }
void RadioStation::setDirectoryCodec(std::optional<std::string> value) { setValue(Property::directoryCodec.index(), toStoreValue(std::move(value))); }
std::optional<std::int64_t> RadioStation::directoryBitrate() const { return optionalIntegerValue(Property::directoryBitrate.index()); }
void RadioStation::setDirectoryBitrate(std::optional<std::int64_t> value) { setValue(Property::directoryBitrate.index(), toStoreValue(std::move(value))); }
std::optional<bool> RadioStation::directoryIsHLS() const { return optionalBooleanValue(Property::directoryIsHLS.index()); }
void RadioStation::setDirectoryIsHLS(std::optional<bool> value) { setValue(Property::directoryIsHLS.index(), toStoreValue(std::move(value))); }
std::optional<std::int64_t> RadioStation::directoryVotes() const { return optionalIntegerValue(Property::directoryVotes.index()); }
void RadioStation::setDirectoryVotes(std::optional<std::int64_t> value) { setValue(Property::directoryVotes.index(), toStoreValue(std::move(value))); }
std::optional<bool> RadioStation::directoryLastCheckOK() const { return optionalBooleanValue(Property::directoryLastCheckOK.index()); }
void RadioStation::setDirectoryLastCheckOK(std::optional<bool> value) { setValue(Property::directoryLastCheckOK.index(), toStoreValue(std::move(value))); }
std::optional<StoreDate> RadioStation::directoryLastCheckAt() const { return optionalDateValue(Property::directoryLastCheckAt.index()); }
void RadioStation::setDirectoryLastCheckAt(std::optional<StoreDate> value) { setValue(Property::directoryLastCheckAt.index(), toStoreValue(std::move(value))); }
std::optional<StoreDate> RadioStation::directoryRefreshedAt() const { return optionalDateValue(Property::directoryRefreshedAt.index()); }
void RadioStation::setDirectoryRefreshedAt(std::optional<StoreDate> value) { setValue(Property::directoryRefreshedAt.index(), toStoreValue(std::move(value))); }
const std::string& RadioStation::metadataSourceRawValue() const { return textValue(Property::metadataSourceRawValue.index()); }
void RadioStation::setMetadataSourceRawValue(std::string value) { setValue(Property::metadataSourceRawValue.index(), toStoreValue(std::move(value))); }
std::optional<bool> RadioStation::publishesTrackTitles() const { return optionalBooleanValue(Property::publishesTrackTitles.index()); }
void RadioStation::setPublishesTrackTitles(std::optional<bool> value) { setValue(Property::publishesTrackTitles.index(), toStoreValue(std::move(value))); }
std::optional<std::int64_t> RadioStation::metadataDisputes() const { return optionalIntegerValue(Property::metadataDisputes.index()); }
void RadioStation::setMetadataDisputes(std::optional<std::int64_t> value) { setValue(Property::metadataDisputes.index(), toStoreValue(std::move(value))); }
std::optional<StoreDate> RadioStation::metadataObservedAt() const { return optionalDateValue(Property::metadataObservedAt.index()); }
void RadioStation::setMetadataObservedAt(std::optional<StoreDate> value) { setValue(Property::metadataObservedAt.index(), toStoreValue(std::move(value))); }

// Not stored on the station: each call runs a new fetch of the entries whose station reference
// holds this station's identifier. A station in no context, or a fetch that returns nothing, gives
// an empty list, so callers cannot tell a failed fetch from a station with no history.
std::vector<std::shared_ptr<PlayedTrack>> RadioStation::playedTracks() const {
  ModelContext* context = modelContext();
  if (context == nullptr) return {};
  FetchDescriptor<PlayedTrack> descriptor;
  descriptor.predicate = PlayedTrack::Property::station == persistentModelID();
  auto tracks = context->fetch(descriptor);
  if (!tracks) return {};
  return std::move(*tracks);
}

std::optional<net::Url> RadioStation::streamURL() const {
  return urlFromText(text::trimWhitespaceAndNewlines(streamURLString()));
}

// Judges the stored text as it is; the rules live in isPlayableStreamURLText.
bool RadioStation::hasPlayableStreamURL() const { return isPlayableStreamURLText(streamURLString()); }

// Both go through webURL, so only web-scheme addresses from the directory are ever shown or
// opened.
std::optional<net::Url> RadioStation::faviconURL() const { return webURL(directoryFaviconURLString()); }

std::optional<net::Url> RadioStation::homepageURL() const { return webURL(directoryHomepageURLString()); }

// Absent counts as not disputed, and the test is strictly greater: with a threshold of T, T
// disputes are not enough and T+1 are.
bool RadioStation::titlesOftenDisputed() const {
  const auto disputes = metadataDisputes();
  return disputes && *disputes > kOftenDisputedThreshold;
}

// Stored text that names no known source reads as unknown, the same as the schema default.
StationMetadataSource RadioStation::metadataSource() const {
  return stationMetadataSource(metadataSourceRawValue()).value_or(StationMetadataSource::unknown);
}

void RadioStation::setMetadataSource(StationMetadataSource source) {
  setMetadataSourceRawValue(std::string(rawValue(source)));
}

// A UUID that is present but empty does not count as coming from the directory.
bool RadioStation::isFromDirectory() const {
  const auto uuid = directoryStationUUID();
  return uuid && !uuid->empty();
}

// Splits the stored text at every comma, trims each piece and drops the empty ones. For example,
// "rock, pop,,jazz " gives ["rock", "pop", "jazz"], and an absent or blank text gives an empty
// list. When no comma is left, find returns npos and substr takes the whole rest, which is the
// last piece. A tag that itself held a comma when applyDirectoryDetails joined it comes back as
// two.
std::vector<std::string> RadioStation::directoryTags() const {
  std::vector<std::string> tags;
  const auto joined = directoryTagsString();
  if (!joined) return tags;
  std::string_view rest = *joined;
  for (;;) {
    const auto comma = rest.find(',');
    std::string tag = text::trimWhitespaceAndNewlines(rest.substr(0, comma));
    if (!tag.empty()) tags.push_back(std::move(tag));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return tags;
}

// Adds the codec if non-empty, the bitrate if above 0 with " kbps" appended, and "HLS" if
// directoryIsHLS is true, always in that order. For example, codec "AAC" with no bitrate and HLS
// gives "AAC · HLS"; none of the three gives absent.
std::optional<std::string> RadioStation::technicalSummary() const {
  std::vector<std::string> parts;
  if (const auto codec = directoryCodec(); codec && !codec->empty()) parts.push_back(*codec);
  if (const auto bitrate = directoryBitrate(); bitrate && *bitrate > 0) {
    parts.push_back(text::formatInteger(*bitrate) + " kbps");
  }
  if (directoryIsHLS().value_or(false)) parts.emplace_back("HLS");
  return joinedSummary(parts);
}

// Country, then language, each only when present and non-empty; the country code is not shown.
std::optional<std::string> RadioStation::locationSummary() const {
  std::vector<std::string> parts;
  if (const auto country = directoryCountry(); country && !country->empty()) parts.push_back(*country);
  if (const auto language = directoryLanguage(); language && !language->empty()) parts.push_back(*language);
  return joinedSummary(parts);
}

namespace {

// The track-info text after its label, as it reads inside the details line.
std::string trackInfoText(const RadioStation& station) {
  // unknown and none get fixed texts. Every other source is described as "HLS timed metadata" if
  // it is timed, and as "ICY metadata" otherwise.
  const StationMetadataSource source = station.metadataSource();
  switch (source) {
    case StationMetadataSource::unknown:
      return "not known yet \u2014 play the station to find out";
    case StationMetadataSource::none:
      return "none published";
    default:
      break;
  }
  // After the source, the wording is picked in order: publishesTrackTitles absent gives the source
  // alone; false adds "but only the station name"; true with often-disputed titles adds the AudD
  // warning; otherwise the text reads "song titles via ICY metadata" or "song titles via HLS timed
  // metadata".
  const std::string via = source == StationMetadataSource::timed ? "HLS timed metadata" : "ICY metadata";
  const auto publishes = station.publishesTrackTitles();
  if (!publishes) return via;
  if (!*publishes) return via + ", but only the station name";
  if (station.titlesOftenDisputed()) return via + ", but titles often disagree with AudD";
  return "song titles via " + via;
}

}  // namespace

// The text in lower case after a label, for use inside a sentence.
std::string RadioStation::trackInfoDescription() const { return "Track info: " + trackInfoText(*this); }

// The same text on its own, with its first letter raised to upper case, for example "none
// published" to "None published". Only a byte from 'a' to 'z' is changed, so a text that starts
// with anything else is left as it is.
std::string RadioStation::trackInfoValue() const {
  std::string text = trackInfoText(*this);
  // Every text starts with an ASCII letter.
  if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() = static_cast<char>(text.front() - 'a' + 'A');
  return text;
}

void RadioStation::recordMetadataDispute() {
  // Written as a comparison first so that an absurd stored count cannot overflow.
  const std::int64_t current = metadataDisputes().value_or(0);
  setMetadataDisputes(current >= kMaximumMetadataDisputes ? kMaximumMetadataDisputes : current + 1);
}

// Absent counts as 0. Any stored value of 1 or less, negative ones included, goes to 0, and
// anything higher drops by one. For example, 3 becomes 2. After this call, as after
// recordMetadataDispute, the count is always present.
void RadioStation::recordMetadataAgreement() {
  const std::int64_t current = metadataDisputes().value_or(0);
  setMetadataDisputes(current <= 1 ? std::int64_t{0} : current - 1);
}

// Overwrites the UUID, directory name and resolved URL every time. The homepage, favicon and tags
// are written only when the record has them, so values stored earlier survive a record that lacks
// them. Country, code, language and codec are cleared to absent when empty, and a bitrate of 0 or
// less is cleared to absent. HLS, votes and the last check result are always stored as present.
// The last check time is copied even when absent. The station's own name and stream text are not
// touched, and sslError, click counts, lastCheckOKAt and the listed streamURL are not kept.
void RadioStation::applyDirectoryDetails(const RadioBrowserStation& record, StoreDate refreshedAt) {
  setDirectoryStationUUID(record.stationUUID);
  setDirectoryName(record.name);
  setDirectoryResolvedURLString(record.resolvedURL.toString());
  if (record.homepageURL) setDirectoryHomepageURLString(record.homepageURL->toString());
  if (record.faviconURL) setDirectoryFaviconURLString(record.faviconURL->toString());
  if (!record.tags.empty()) {
    std::string joined;
    for (const auto& tag : record.tags) {
      if (!joined.empty()) joined += ',';
      joined += tag;
    }
    setDirectoryTagsString(std::move(joined));
  }
  setDirectoryCountry(nonEmpty(record.country));
  setDirectoryCountryCode(nonEmpty(record.countryCode));
  setDirectoryLanguage(nonEmpty(record.language));
  setDirectoryCodec(nonEmpty(record.codec));
  setDirectoryBitrate(record.bitrate > 0 ? std::optional<std::int64_t>(record.bitrate) : std::nullopt);
  setDirectoryIsHLS(record.isHLS);
  setDirectoryVotes(record.votes);
  setDirectoryLastCheckOK(record.lastCheckOK);
  setDirectoryLastCheckAt(record.lastCheckAt);
  setDirectoryRefreshedAt(refreshedAt);
}

// At most two keys: the trimmed stream URL first, then the stored resolved URL, which is parsed
// without trimming. Either is skipped if it does not parse, and the two may be equal.
std::vector<std::string> RadioStation::streamAddressKeys(const RadioStation& station) {
  std::vector<std::string> keys;
  if (const auto url = station.streamURL()) keys.push_back(normalizedStreamKey(*url));
  if (const auto url = urlFromOptionalText(station.directoryResolvedURLString())) {
    keys.push_back(normalizedStreamKey(*url));
  }
  return keys;
}

// A directory UUID equal to the record's decides at once. Otherwise the record's listed and
// resolved stream URLs are normalised the same way and compared against the station's keys. For
// example, a station with no UUID whose stream text normalises like the record's resolvedURL
// matches. A station with no parsable address and no matching UUID never matches.
bool RadioStation::matches(const RadioBrowserStation& record) const {
  if (const auto uuid = directoryStationUUID(); uuid && *uuid == record.stationUUID) return true;
  const std::vector<std::string> stationKeys = streamAddressKeys(*this);
  if (stationKeys.empty()) return false;
  for (const net::Url* url : {&record.streamURL, &record.resolvedURL}) {
    const std::string key = normalizedStreamKey(*url);
    if (std::find(stationKeys.begin(), stationKeys.end(), key) != stationKeys.end()) return true;
  }
  return false;
}

// Delegates to stationNameKey, so stations compared by name use the same key everywhere.
std::string RadioStation::nameKey(std::string_view name) { return stationNameKey(name); }

}  // namespace tovalune
