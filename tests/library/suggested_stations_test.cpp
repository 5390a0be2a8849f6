/*
 * Checks SuggestedStations: decoding a JSON resource of station sets, encoding it back, and the
 * strict layout the decoder requires. It also covers the day-date format, choosing the set that
 * best fits a language and region, adding the international set's anchor stations, and turning a
 * suggested station into a directory record. stationJSON, setJSON and resourceJSON build a valid
 * four-set resource, which each test then changes. decoded passes it through the text decoder, so
 * every test covers parsing as well as layout.
 */
#include "library/suggested_stations.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "library/library_fixture.h"
#include "library/strict_json_object.h"

namespace tovalune {
namespace {

using nlohmann::json;
using test::date;

// Builds a station with every key filled; anchor and preselected are the flags that the set-choice
// tests vary.
json stationJSON(std::string uuid, bool anchor = false, bool preselected = false) {
  return json{{"uuid", uuid},
              {"name", "Station " + uuid},
              {"url", "https://stream.example/" + uuid},
              {"homepage", "https://example.org/"},
              {"favicon", "https://example.org/logo.png"},
              {"tags", {"jazz", "news"}},
              {"country", "Norway"},
              {"countrycode", "NO"},
              {"language", "norwegian"},
              {"codec", "MP3"},
              {"bitrate", 128},
              {"hls", false},
              {"preselected", preselected},
              {"anchor", anchor},
              {"publishesTitles", true},
              {"terms", "Personal use"},
              {"note", "Talk in the mornings"}};
}

// Builds a set; languages and regions are passed as JSON so that tests can mix case or leave them
// empty.
json setJSON(std::string id, json languages, json regions, json stations) {
  return json{{"id", id},       {"title", "Title " + id}, {"languages", languages}, {"regions", regions},
              {"checkedOn", "2025-03-01"}, {"stations", stations}};
}

// Four sets in a fixed order: an international set with no languages or regions, where i1 and i3
// are anchors and i1 is preselected; en-gb, which also lists i1 itself; en-us, whose language and
// region are cased the other way round; and de, which covers two regions.
json resourceJSON() {
  return json{{"sets",
               {setJSON("international", json::array(), json::array(),
                        {stationJSON("i1", true, true), stationJSON("i2", false), stationJSON("i3", true)}),
                setJSON("en-gb", {"en"}, {"GB"}, {stationJSON("g1", false, true), stationJSON("i1")}),
                setJSON("en-us", {"EN"}, {"us"}, {stationJSON("u1")}),
                setJSON("de", {"de"}, {"DE", "AT"}, {stationJSON("d1", false, true), stationJSON("d2", false, true)})}}};
}

// Goes through dump so that the decoder sees text, as it does when reading the resource.
std::optional<SuggestedStations> decoded(const json& document) { return SuggestedStations::decode(document.dump()); }

TEST(SuggestedStationsDecoding, ReadsEveryField) {
  auto document = resourceJSON();
  auto& bare = document["sets"][2]["stations"][0];
  // Optional keys may be missing or null, and unknown keys are ignored; all five fields then read
  // back as absent.
  for (const char* key : {"homepage", "favicon", "publishesTitles", "terms"}) bare.erase(key);
  bare["note"] = nullptr;
  bare["unknown"] = "ignored";

  const auto suggestions = decoded(document);
  ASSERT_TRUE(suggestions);
  ASSERT_EQ(suggestions->sets.size(), 4U);
  const auto& international = suggestions->sets[0];
  EXPECT_EQ(international.id, "international");
  EXPECT_EQ(international.title, "Title international");
  EXPECT_EQ(international.checkedOn, date(2025, 3, 1));  // midnight GMT
  const SuggestedStation& full = international.stations[0];
  EXPECT_EQ(full.stationUUID, "i1");
  EXPECT_EQ(full.url.toString(), "https://stream.example/i1");
  EXPECT_EQ(full.homepage->toString(), "https://example.org/");
  EXPECT_EQ(full.favicon->toString(), "https://example.org/logo.png");
  EXPECT_EQ(full.tags, (std::vector<std::string>{"jazz", "news"}));
  EXPECT_EQ(full.countryCode, "NO");
  EXPECT_EQ(full.bitrate, 128);
  EXPECT_TRUE(full.anchor);
  EXPECT_TRUE(full.preselected);
  EXPECT_EQ(full.publishesTitles, true);
  EXPECT_EQ(full.terms, "Personal use");
  EXPECT_EQ(full.note, "Talk in the mornings");
  const SuggestedStation& sparse = suggestions->sets[2].stations[0];
  EXPECT_EQ(sparse.homepage, std::nullopt);
  EXPECT_EQ(sparse.favicon, std::nullopt);
  EXPECT_EQ(sparse.publishesTitles, std::nullopt);
  EXPECT_EQ(sparse.terms, std::nullopt);
  EXPECT_EQ(sparse.note, std::nullopt);
}

TEST(SuggestedStationsDecoding, EncodesBackToTheSameValue) {
  auto document = resourceJSON();
  // Removing a key checks that an absent optional value is left out on encoding rather than
  // written as null.
  document["sets"][1]["stations"][0].erase("homepage");
  const auto suggestions = decoded(document);
  ASSERT_TRUE(suggestions);
  const std::string encoded = suggestions->encode();
  // Decoding the encoded text must give a value equal to the first decode.
  EXPECT_EQ(SuggestedStations::decode(encoded), suggestions);
  const auto reread = json::parse(encoded);
  EXPECT_FALSE(reread["sets"][1]["stations"][0].contains("homepage"));
  // checkedOn is written back in the same year-month-day form it was read from.
  EXPECT_EQ(reread["sets"][0]["checkedOn"], "2025-03-01");
}

// One row: a named change to the valid resource, and whether decoding should still succeed.
struct Mutation {
  const char* name;
  std::function<void(json&)> apply;
  bool decodes;

  // Lets gtest print the row's name instead of its bytes.
  friend void PrintTo(const Mutation& row, std::ostream* out) { *out << row.name; }
};

class SuggestedStationsStrictness : public testing::TestWithParam<Mutation> {};

// Each mutation alters a fresh resource, so rows never affect each other.
TEST_P(SuggestedStationsStrictness, AcceptsOnlyTheLayout) {
  json document = resourceJSON();
  GetParam().apply(document);
  EXPECT_EQ(decoded(document).has_value(), GetParam().decodes);
}

json& firstStation(json& document) { return document["sets"][0]["stations"][0]; }

INSTANTIATE_TEST_SUITE_P(
    Table, SuggestedStationsStrictness,
    testing::Values(
        Mutation{"Unchanged", [](json&) {}, true},
        Mutation{"FractionalBitrate", [](json& d) { firstStation(d)["bitrate"] = 128.5; }, false},
        Mutation{"WholeFloatBitrate", [](json& d) { firstStation(d)["bitrate"] = 128.0; }, true},
        Mutation{"TextBitrate", [](json& d) { firstStation(d)["bitrate"] = "128"; }, false},
        Mutation{"HugeBitrate", [](json& d) { firstStation(d)["bitrate"] = 18446744073709551615ULL; }, false},
        Mutation{"NumberForHLS", [](json& d) { firstStation(d)["hls"] = 1; }, false},
        Mutation{"ShortMonth", [](json& d) { d["sets"][0]["checkedOn"] = "2025-3-01"; }, false},
        Mutation{"NoSuchDay", [](json& d) { d["sets"][0]["checkedOn"] = "2025-02-30"; }, false},
        Mutation{"OtherDateFormat", [](json& d) { d["sets"][0]["checkedOn"] = "01/03/2025"; }, false},
        Mutation{"DateWithTime", [](json& d) { d["sets"][0]["checkedOn"] = "2025-03-01T00:00:00Z"; }, false},
        Mutation{"LeapDay", [](json& d) { d["sets"][0]["checkedOn"] = "2024-02-29"; }, true},
        Mutation{"MissingPreselected", [](json& d) { firstStation(d).erase("preselected"); }, false},
        Mutation{"NullAnchor", [](json& d) { firstStation(d)["anchor"] = nullptr; }, false},
        Mutation{"MissingTags", [](json& d) { firstStation(d).erase("tags"); }, false},
        Mutation{"NumberInTags", [](json& d) { firstStation(d)["tags"].push_back(3); }, false},
        Mutation{"InvalidURL", [](json& d) { firstStation(d)["url"] = "not a url"; }, false},
        Mutation{"EmptyURL", [](json& d) { firstStation(d)["url"] = ""; }, false},
        Mutation{"InvalidFavicon", [](json& d) { firstStation(d)["favicon"] = "http://bad host/"; }, false},
        Mutation{"NullHomepage", [](json& d) { firstStation(d)["homepage"] = nullptr; }, true},
        Mutation{"TextForPublishesTitles", [](json& d) { firstStation(d)["publishesTitles"] = "yes"; }, false},
        Mutation{"NumberForNote", [](json& d) { firstStation(d)["note"] = 7; }, false},
        Mutation{"MissingLanguages", [](json& d) { d["sets"][1].erase("languages"); }, false},
        Mutation{"StationsNotAList", [](json& d) { d["sets"][1]["stations"] = json::object(); }, false},
        Mutation{"SetNotAnObject", [](json& d) { d["sets"].push_back("set"); }, false},
        Mutation{"NoSets", [](json& d) { d.erase("sets"); }, false},
        Mutation{"RootIsAList", [](json& d) { d = json::array({d}); }, false}),
    [](const testing::TestParamInfo<Mutation>& info) { return std::string(info.param.name); });

// The whole text must be one JSON value: empty, cut-off and trailing text all fail, while an empty
// list of sets is accepted.
TEST(SuggestedStationsDecoding, RefusesTextThatIsNoJSON) {
  EXPECT_FALSE(SuggestedStations::decode(""));
  EXPECT_FALSE(SuggestedStations::decode("{\"sets\": ["));
  EXPECT_FALSE(SuggestedStations::decode("{\"sets\": []} trailing"));
  EXPECT_TRUE(SuggestedStations::decode("{\"sets\": []}"));
}

// Days need a four-digit year from 1, a real month and digits only, and a leading sign is refused.
// Formatting keeps only the day and drops the time, padding year 1 to four digits.
TEST(SuggestedStationsDates, ParseAndFormatDays) {
  EXPECT_EQ(parseDayDate("0001-01-01"), kDistantPast);
  EXPECT_EQ(parseDayDate("0000-01-01"), std::nullopt);
  EXPECT_EQ(parseDayDate("2025-13-01"), std::nullopt);
  EXPECT_EQ(parseDayDate("2025-01-1a"), std::nullopt);
  EXPECT_EQ(parseDayDate("+025-01-01"), std::nullopt);
  EXPECT_EQ(formatDayDate(date(2025, 3, 1, 23, 59)), "2025-03-01");
  EXPECT_EQ(formatDayDate(kDistantPast), "0001-01-01");
}

// --- Choosing a set ---

struct Choice {
  const char* name;
  std::optional<std::string> language;
  std::optional<std::string> region;
  std::optional<std::string> chosenID;

  friend void PrintTo(const Choice& row, std::ostream* out) { *out << row.name; }
};

class SuggestedSetChoice : public testing::TestWithParam<Choice> {};

// bestSet scores each set against the language and region. The table shows that case is ignored on
// both sides, a language match outweighs a region match, ties go to the earlier set, and with no
// match the international set is used.
TEST_P(SuggestedSetChoice, PicksTheBestScore) {
  const auto suggestions = decoded(resourceJSON());
  ASSERT_TRUE(suggestions);
  const auto chosen = suggestions->bestSet(GetParam().language, GetParam().region);
  ASSERT_EQ(chosen.has_value(), GetParam().chosenID.has_value());
  if (chosen) {
    EXPECT_EQ(chosen->id, *GetParam().chosenID);
  }
}

// Trace: for en with US, en-gb and en-us both match the language but only en-us matches the
// region, so en-us wins. For de with US, de's language match beats en-us's region match.
INSTANTIATE_TEST_SUITE_P(Table, SuggestedSetChoice,
                         testing::Values(Choice{"LanguageAndRegionBothCased", "EN", "gb", "en-gb"},
                                         Choice{"LanguageOnlyTakesTheEarlierSet", "en", std::nullopt, "en-gb"},
                                         Choice{"SetListingUpperCaseLanguage", "en", "US", "en-us"},
                                         Choice{"RegionOnly", std::nullopt, "at", "de"},
                                         Choice{"LanguageBeatsRegion", "de", "US", "de"},
                                         Choice{"NothingGiven", std::nullopt, std::nullopt, "international"},
                                         Choice{"NoMatch", "xx", "ZZ", "international"}),
                         [](const testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

// With the international set removed, a choice that matches nothing yields no set.
TEST(SuggestedSetChoice, WithoutMatchOrInternationalSetThereIsNone) {
  auto document = resourceJSON();
  document["sets"].erase(0);
  const auto suggestions = decoded(document);
  ASSERT_TRUE(suggestions);
  EXPECT_EQ(suggestions->bestSet("fr", "FR"), std::nullopt);
  // Without an international set a chosen set stays as it is.
  EXPECT_EQ(suggestions->bestSet("de", std::nullopt), suggestions->sets[2]);
}

// Collects UUIDs in order, so tests compare station lists by order as well as content.
std::vector<std::string> uuids(const std::vector<SuggestedStation>& stations) {
  std::vector<std::string> ids;
  for (const auto& station : stations) ids.push_back(station.stationUUID);
  return ids;
}

// Anchor stations from the international set are appended after the set's own stations. An anchor
// is skipped when a station with the same UUID is already there, and stations that are not anchors
// are left out.
TEST(SuggestedSetChoice, AddsTheInternationalAnchorsOnce) {
  const auto suggestions = decoded(resourceJSON());
  ASSERT_TRUE(suggestions);
  // i1 is already in the British set; i2 is no anchor.
  EXPECT_EQ(uuids(suggestions->bestSet("en", "GB")->stations), (std::vector<std::string>{"g1", "i1", "i3"}));
  EXPECT_EQ(uuids(suggestions->bestSet("de", "DE")->stations), (std::vector<std::string>{"d1", "d2", "i1", "i3"}));
  // Choosing the international set itself returns it unchanged, without its anchors added a second
  // time.
  const auto international = suggestions->bestSet(std::nullopt, std::nullopt);
  EXPECT_EQ(international, suggestions->sets[0]);
  // Widening keeps the set's id and checkedOn.
  const auto widened = suggestions->sets[3].addingInternationalAnchors(*suggestions);
  EXPECT_EQ(widened.id, "de");
  EXPECT_EQ(widened.checkedOn, suggestions->sets[3].checkedOn);
}

// Preselection is read from the chosen set's own entries: en-gb's copy of i1 is not preselected
// and the added anchor i3 is not either, so only g1 remains.
TEST(SuggestedSetChoice, PreselectedStationsKeepTheSetOrder) {
  const auto suggestions = decoded(resourceJSON());
  ASSERT_TRUE(suggestions);
  EXPECT_EQ(uuids(suggestions->bestSet("en", "GB")->preselectedStations()), (std::vector<std::string>{"g1"}));
  EXPECT_EQ(uuids(suggestions->sets[0].preselectedStations()), (std::vector<std::string>{"i1"}));
}

TEST(SuggestedStation, DirectoryRecordUsesTheAddressForBothStreams) {
  const auto suggestions = decoded(resourceJSON());
  ASSERT_TRUE(suggestions);
  const SuggestedStation& station = suggestions->sets[0].stations[0];
  // A suggestion has one address, so it fills both the listed and the resolved stream. Fields a
  // suggestion lacks get fixed values: zero votes and clicks, a passing check with no check times,
  // and no SSL error.
  const RadioBrowserStation record = station.directoryRecord();
  EXPECT_EQ(record.stationUUID, "i1");
  EXPECT_EQ(record.name, station.name);
  EXPECT_EQ(record.streamURL, station.url);
  EXPECT_EQ(record.resolvedURL, station.url);
  EXPECT_EQ(record.homepageURL, station.homepage);
  EXPECT_EQ(record.faviconURL, station.favicon);
  EXPECT_EQ(record.tags, station.tags);
  EXPECT_EQ(record.bitrate, 128);
  EXPECT_EQ(record.votes, 0);
  EXPECT_TRUE(record.lastCheckOK);
  EXPECT_EQ(record.lastCheckAt, std::nullopt);
  EXPECT_EQ(record.lastCheckOKAt, std::nullopt);
  EXPECT_FALSE(record.sslError);
  EXPECT_EQ(record.clickCount, 0);
}

TEST(SuggestedStations, LanguageCodeOfAPreferredLanguage) {
  // The code is the lower-cased part before the first '-', '_', '.' or '@'. C, POSIX, empty tags
  // and parts that hold a digit give none.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"de-CH", "de"}, {"pt_BR.UTF-8", "pt"}, {"FR", "fr"},    {"sr@latin", "sr"}, {"fil-PH", "fil"},
      {"en", "en"},    {"C", std::nullopt},   {"POSIX", std::nullopt}, {"", std::nullopt}, {"1x", std::nullopt},
      {"de1", std::nullopt}};
  for (const auto& [tag, code] : cases) EXPECT_EQ(SuggestedStations::languageCodeOfTag(tag), code) << tag;
}

}  // namespace
}  // namespace tovalune
