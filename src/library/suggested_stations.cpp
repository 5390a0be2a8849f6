/*
 * Loads the bundled suggested-station sets from JSON and writes them back in the same shape. Every
 * set and station is decoded strictly, so one bad station rejects the whole document. `bestSet`
 * scores sets by the user's language and region and falls back to the set with the international
 * id. It then widens the chosen set with that international set's anchor stations. The language
 * code comes from the first system UI language tag.
 */
#include "library/suggested_stations.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "library/resource_locator.h"
#include "library/strict_json_object.h"
#include "text/case.h"

namespace tovalune {
namespace {

// ISO 639 codes have two or three letters.
constexpr std::size_t kShortestLanguageCode = 2;
// Tags whose leading letter run falls outside this range, such as "x" or "english", give no code.
constexpr std::size_t kLongestLanguageCode = 3;

std::optional<SuggestedStation> decodeStation(const nlohmann::json& value) {
  StrictJsonObject object(value);
  // All fields are read before `ok()` is checked; readers after a failure return defaults, so a
  // missing "bitrate" rejects the station below. Only "homepage", "favicon", "publishesTitles",
  // "terms" and "note" may be absent or null.
  SuggestedStation station{
      .stationUUID = object.text("uuid"),
      .name = object.text("name"),
      .url = object.url("url"),
      .homepage = object.optionalURL("homepage"),
      .favicon = object.optionalURL("favicon"),
      .tags = object.textList("tags"),
      .country = object.text("country"),
      .countryCode = object.text("countrycode"),
      .language = object.text("language"),
      .codec = object.text("codec"),
      .bitrate = object.wholeNumber("bitrate"),
      .isHLS = object.boolean("hls"),
      .preselected = object.boolean("preselected"),
      .anchor = object.boolean("anchor"),
      .publishesTitles = object.optionalBoolean("publishesTitles"),
      .terms = object.optionalText("terms"),
      .note = object.optionalText("note"),
  };
  if (!object.ok()) return std::nullopt;
  return station;
}

std::optional<SuggestedStationSet> decodeSet(const nlohmann::json& value) {
  StrictJsonObject object(value);
  SuggestedStationSet set{
      .id = object.text("id"),
      .title = object.text("title"),
      .languages = object.textList("languages"),
      .regions = object.textList("regions"),
      .checkedOn = object.dayDate("checkedOn"),
      .stations = {},
  };
  // `list` is empty once the object has failed, so a bad header skips the stations and the `ok()`
  // check below rejects the set.
  for (const nlohmann::json* element : object.list("stations")) {
    auto station = decodeStation(*element);
    // One undecodable station rejects the whole set.
    if (!station) return std::nullopt;
    set.stations.push_back(std::move(*station));
  }
  if (!object.ok()) return std::nullopt;
  return set;
}

nlohmann::json encodeStation(const SuggestedStation& station) {
  nlohmann::json value{
      {"uuid", station.stationUUID},
      {"name", station.name},
      {"url", station.url.toString()},
      {"tags", station.tags},
      {"country", station.country},
      {"countrycode", station.countryCode},
      {"language", station.language},
      {"codec", station.codec},
      {"bitrate", station.bitrate},
      {"hls", station.isHLS},
      {"preselected", station.preselected},
      {"anchor", station.anchor},
  };
  // Optional keys are written only when present, matching the decoder, which reads an absent key
  // as none.
  if (station.homepage) value["homepage"] = station.homepage->toString();
  if (station.favicon) value["favicon"] = station.favicon->toString();
  if (station.publishesTitles) value["publishesTitles"] = *station.publishesTitles;
  if (station.terms) value["terms"] = *station.terms;
  if (station.note) value["note"] = *station.note;
  return value;
}

nlohmann::json encodeSet(const SuggestedStationSet& set) {
  nlohmann::json stations = nlohmann::json::array();
  for (const auto& station : set.stations) stations.push_back(encodeStation(station));
  // The day is written with `formatDayDate`, so a round trip through `decode` holds for years 1 to
  // 9999.
  return nlohmann::json{
      {"id", set.id},
      {"title", set.title},
      {"languages", set.languages},
      {"regions", set.regions},
      {"checkedOn", formatDayDate(set.checkedOn)},
      {"stations", std::move(stations)},
  };
}

bool containsMapped(const std::vector<std::string>& codes, const std::string& wanted,
                    std::string (*map)(std::string_view)) {
  // The mapping is applied to each stored code, so "DE" in the file matches a wanted "de".
  return std::any_of(codes.begin(), codes.end(), [&](const std::string& code) { return map(code) == wanted; });
}

bool isASCIILetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

RadioBrowserStation SuggestedStation::directoryRecord() const {
  // Both stream URLs are the suggested URL, and votes, clicks and check times start empty, with
  // the last check counted as OK.
  return RadioBrowserStation{
      .stationUUID = stationUUID,
      .name = name,
      .streamURL = url,
      .resolvedURL = url,
      .homepageURL = homepage,
      .faviconURL = favicon,
      .tags = tags,
      .country = country,
      .countryCode = countryCode,
      .language = language,
      .codec = codec,
      .bitrate = bitrate,
      .isHLS = isHLS,
      .votes = 0,
      .lastCheckOK = true,
      .lastCheckAt = std::nullopt,
      .sslError = false,
      .clickCount = 0,
      .clickTrend = 0,
      .lastCheckOKAt = std::nullopt,
  };
}

SuggestedStationSet SuggestedStationSet::addingInternationalAnchors(const SuggestedStations& suggestions) const {
  // The international set itself, or any set when no international set exists, is returned
  // unchanged.
  if (id == kInternationalID) return *this;
  const SuggestedStationSet* international = suggestions.internationalSet();
  if (international == nullptr) return *this;
  SuggestedStationSet widened = *this;
  for (const auto& station : international->stations) {
    if (!station.anchor) continue;
    // Anchors are compared by UUID against this set's own stations: own A, B with anchors B, C
    // gives A, B, C.
    const bool held = std::any_of(stations.begin(), stations.end(),
                                  [&](const SuggestedStation& own) { return own.stationUUID == station.stationUUID; });
    if (!held) widened.stations.push_back(station);
  }
  return widened;
}

std::vector<SuggestedStation> SuggestedStationSet::preselectedStations() const {
  std::vector<SuggestedStation> preselected;
  // Keeps the stations' order within the set.
  std::copy_if(stations.begin(), stations.end(), std::back_inserter(preselected),
               [](const SuggestedStation& station) { return station.preselected; });
  return preselected;
}

std::optional<SuggestedStations> SuggestedStations::decode(std::string_view json) {
  // Invalid JSON gives a discarded value instead of an exception.
  const auto document = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return std::nullopt;
  StrictJsonObject root(document);
  SuggestedStations suggestions;
  // A missing or non-list "sets" gives no elements, and `root.ok()` below then rejects the
  // document.
  for (const nlohmann::json* element : root.list("sets")) {
    auto set = decodeSet(*element);
    if (!set) return std::nullopt;
    suggestions.sets.push_back(std::move(*set));
  }
  if (!root.ok()) return std::nullopt;
  return suggestions;
}

std::string SuggestedStations::encode() const {
  nlohmann::json sets = nlohmann::json::array();
  for (const auto& set : this->sets) sets.push_back(encodeSet(set));
  return nlohmann::json{{"sets", std::move(sets)}}.dump(2);
}

std::optional<SuggestedStations> SuggestedStations::load(const ResourceLocator& resources) {
  // Gives none when the resource cannot be read; otherwise the result depends only on decoding.
  const auto contents = resources.contents(kSuggestedStationsResourceName, "json");
  if (!contents) return std::nullopt;
  return decode(*contents);
}

const SuggestedStationSet* SuggestedStations::internationalSet() const {
  const auto found = std::find_if(sets.begin(), sets.end(), [](const SuggestedStationSet& set) {
    return set.id == SuggestedStationSet::kInternationalID;
  });
  return found == sets.end() ? nullptr : &*found;
}

std::optional<SuggestedStationSet> SuggestedStations::bestSet(const std::optional<std::string>& languageCode,
                                                              const std::optional<std::string>& regionCode) const {
  // Codes are case-normalised on both sides, language to lower case and region to upper case.
  const auto language = languageCode ? std::optional(text::lowercased(*languageCode)) : std::nullopt;
  const auto region = regionCode ? std::optional(text::uppercased(*regionCode)) : std::nullopt;

  const SuggestedStationSet* chosen = nullptr;
  int bestScore = 0;
  for (const auto& set : sets) {
    int score = 0;
    // Language weighs 2 and region 1: for "de" and "CH", a set listing only "de" (2) beats one
    // listing only "CH" (1), and one listing both scores 3.
    if (language && containsMapped(set.languages, *language, &text::lowercased)) score += 2;
    if (region && containsMapped(set.regions, *region, &text::uppercased)) score += 1;
    // Strictly greater: the earlier set wins among equals.
    if (score > bestScore) {
      bestScore = score;
      chosen = &set;
    }
  }
  // When no set scores above zero, or no codes were given, the international set is used.
  if (chosen == nullptr) chosen = internationalSet();
  if (chosen == nullptr) return std::nullopt;
  // The result is a copy widened with the international anchors.
  return chosen->addingInternationalAnchors(*this);
}

std::optional<std::string> SuggestedStations::languageCodeOfTag(std::string_view languageTag) {
  // The code is the leading run of ASCII letters: "de-CH" gives "de".
  const auto end = std::find_if(languageTag.begin(), languageTag.end(), [](char c) { return !isASCIILetter(c); });
  const std::string_view code(languageTag.begin(), end);
  if (code.size() < kShortestLanguageCode || code.size() > kLongestLanguageCode) return std::nullopt;
  // A language subtag ends the tag or is followed by a separator ("de-CH", "pt_BR", "sr@latin").
  if (end != languageTag.end() && *end != '-' && *end != '_' && *end != '.' && *end != '@') return std::nullopt;
  // Upper-case tags are lowered: "PT_BR" gives "pt".
  return text::lowercased(code);
}

std::optional<std::string> SuggestedStations::preferredLanguageCode() {
  // Only the first UI language is tried; if its tag gives no code, the result is none even when
  // later languages would give one.
  const QStringList languages = QLocale::system().uiLanguages();
  if (languages.isEmpty()) return std::nullopt;
  return languageCodeOfTag(languages.front().toStdString());
}

}  // namespace tovalune
