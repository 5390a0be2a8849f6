#pragma once

// The first-run suggestions: the bundled resource "SuggestedStations.json" holds sets of
// stations, each meant for some languages and regions, each station described like a
// record of the community station directory. The shell picks the set that fits the
// user's language and region; the station chooser shows it with its preselected
// stations; the demo library takes its stations from here.
//
// Decoding is strict: a required key that is absent, or any value of the wrong type (a
// text that is no URL, a bitrate of 128.5, "hls": 1, a "checkedOn" that is not a
// "yyyy-MM-dd" date), makes the whole resource undecodable, which means no suggestions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/radio_browser_station.h"
#include "net/url.h"
#include "platform/store/store_date.h"

namespace tovalune {

class ResourceLocator;
struct SuggestedStations;

inline constexpr std::string_view kSuggestedStationsResourceName = "SuggestedStations";

struct SuggestedStation {
  // The station's identifier in the community directory.
  std::string stationUUID{};
  std::string name{};
  // The stream address.
  net::Url url{};
  std::optional<net::Url> homepage{};
  std::optional<net::Url> favicon{};
  std::vector<std::string> tags{};
  std::string country{};
  std::string countryCode{};
  std::string language{};
  std::string codec{};
  std::int64_t bitrate = 0;
  bool isHLS = false;
  // Ticked when the set is shown.
  bool preselected = false;
  // Read in the international set only: its anchors are added to every other set.
  bool anchor = false;
  std::optional<bool> publishesTitles{};
  std::optional<std::string> terms{};
  std::optional<std::string> note{};

  // The station as a directory record, for the station insertion: url as both stream
  // and resolved address, no votes or clicks, last check OK at an unknown time.
  RadioBrowserStation directoryRecord() const;

  friend bool operator==(const SuggestedStation&, const SuggestedStation&) = default;
};

struct SuggestedStationSet {
  // The set with this id plays a special part.
  static constexpr std::string_view kInternationalID = "international";

  std::string id{};
  // Shown in the chooser.
  std::string title{};
  std::vector<std::string> languages{};
  std::vector<std::string> regions{};
  // The day the stations were last checked, at midnight GMT.
  platform::StoreDate checkedOn{};
  std::vector<SuggestedStation> stations{};

  // This set followed by the international set's anchors it does not hold already (by
  // stationUUID); unchanged for the international set itself, without an international
  // set, or when there is nothing to add.
  SuggestedStationSet addingInternationalAnchors(const SuggestedStations& suggestions) const;
  // The stations whose `preselected` is true, in set order.
  std::vector<SuggestedStation> preselectedStations() const;

  friend bool operator==(const SuggestedStationSet&, const SuggestedStationSet&) = default;
};

struct SuggestedStations {
  std::vector<SuggestedStationSet> sets{};

  // None when the text is not the resource's layout (see above).
  static std::optional<SuggestedStations> decode(std::string_view json);
  // The resource as JSON text with the same keys (optional ones only when present).
  std::string encode() const;
  // Reads and decodes the bundled resource; none when it is missing, unreadable or
  // undecodable.
  static std::optional<SuggestedStations> load(const ResourceLocator& resources);

  // The set for a language (compared lower-cased) and a region (compared upper-cased):
  // a language match counts 2, a region match 1; the best score wins, the earlier set
  // among equals. Without any match, the set with id "international"; none when there is
  // none. The result comes with the international anchors added.
  std::optional<SuggestedStationSet> bestSet(const std::optional<std::string>& languageCode,
                                             const std::optional<std::string>& regionCode) const;

  // The language code of the first of the user's preferred languages ("de" for de-CH);
  // none when there is none or it has no language code.
  static std::optional<std::string> preferredLanguageCode();
  // The language code of one language tag ("de-CH", "pt_BR.UTF-8", "fr"); none for a tag
  // without one ("C", "POSIX", "").
  static std::optional<std::string> languageCodeOfTag(std::string_view languageTag);

  const SuggestedStationSet* internationalSet() const;

  friend bool operator==(const SuggestedStations&, const SuggestedStations&) = default;
};

}  // namespace tovalune
