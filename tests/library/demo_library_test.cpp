/*
 * Tests DemoLibrary seeding and decoding. The helpers build suggested station sets and tracks. The
 * DemoSeeding fixture seeds with a fixed now_ and a manual clock, then reads played tracks from a
 * second context ordered by sequence number, and stations from the seeding context ordered by sort
 * order. The decoding test starts from one valid JSON document and applies single breakages, each
 * of which must make decode fail.
 */
#include "library/demo_library.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "library/library_fixture.h"

namespace tovalune {
namespace {

using nlohmann::json;
using test::date;
using namespace std::chrono_literals;

SuggestedStation suggestion(std::string uuid, std::string name) {
  return SuggestedStation{
      .stationUUID = uuid,
      .name = std::move(name),
      .url = test::url("https://stream.example/" + uuid),
      .homepage = std::nullopt,
      .favicon = test::url("https://logos.example/" + uuid + ".png"),
      .tags = {"jazz"},
      .country = "Norway",
      .countryCode = "NO",
      .language = "norwegian",
      .codec = "MP3",
      .bitrate = 128,
  };
}

// The seeded uuids are looked up across both sets: "s3" from "de" and "s1" from "international"
// are both found in the station test.
std::vector<SuggestedStationSet> suggestedSets() {
  return {
      SuggestedStationSet{.id = "international", .checkedOn = date(2025, 3, 1),
                          .stations = {suggestion("s1", "Fjord FM"), suggestion("s2", "Harbour Radio")}},
      SuggestedStationSet{.id = "de", .checkedOn = date(2025, 3, 1), .stations = {suggestion("s3", "Alpen Welle")}},
  };
}

// minutesAgo counts back from the seeding time, and every track gets the genre "Jazz".
DemoLibrary::Track track(std::string artist, std::string title, std::string station, std::int64_t minutesAgo,
                         bool favorite = false) {
  return DemoLibrary::Track{.artist = std::move(artist), .title = std::move(title), .station = std::move(station),
                            .minutesAgo = minutesAgo, .genres = {"Jazz"}, .favorite = favorite};
}

class DemoSeeding : public test::InMemoryLibrary {
 protected:
  void seed(std::span<const SuggestedStationSet> sets, const std::vector<std::string>& uuids,
            const std::vector<DemoLibrary::Track>& tracks) {
    DemoLibrary::seed(context(), sets, now_, uuids, tracks, clock_);
  }
  std::vector<std::shared_ptr<PlayedTrack>> entriesOldestFirst() {
    FetchDescriptor<PlayedTrack> descriptor;
    descriptor.sortBy = {PlayedTrack::Property::sequenceNumber.ascending()};
    // A separate context sees only what seed saved. It is stored in reader_ so it outlives this
    // call, along with the entries fetched from it.
    reader_ = otherContext();  // what was saved
    return fetchAll<PlayedTrack>(*reader_, descriptor);
  }
  std::vector<std::shared_ptr<RadioStation>> stations() {
    FetchDescriptor<RadioStation> descriptor;
    descriptor.sortBy = {RadioStation::Property::sortOrder.ascending()};
    // Stations are read from the seeding context itself, not from a fresh one.
    return fetchAll<RadioStation>(context(), descriptor);
  }

  std::unique_ptr<ModelContext> reader_;
  ManualClock clock_;
  // Noon on 2025-06-01. A track 30 minutes ago is first heard at now_ - 1800s.
  const StoreDate now_ = date(2025, 6, 1, 12);
  const std::vector<SuggestedStationSet> sets_ = suggestedSets();
};

// The newer track is listed first. Numbering follows play time rather than list order, so the
// 30-minute track gets 1 and the 5-minute one gets 2. Its favorite flag makes favoritedAt equal
// its first-heard time.
TEST_F(DemoSeeding, NumbersEntriesFromTheOldestPlay) {
  seed(sets_, {"s1"},
       {track("Late", "Song", "Fjord FM", 5, /*favorite=*/true), track("Early", "Tune", "Fjord FM", 30)});
  const auto entries = entriesOldestFirst();
  ASSERT_EQ(entries.size(), 2U);
  const auto& early = entries[0];
  const auto& late = entries[1];
  EXPECT_EQ(early->displayTitle(), "Early - Tune");
  EXPECT_EQ(early->sequenceNumber(), 1);
  EXPECT_EQ(early->firstHeardAt(), now_ - 1800s);
  EXPECT_EQ(early->favoritedAt(), std::nullopt);
  EXPECT_EQ(late->sequenceNumber(), 2);
  EXPECT_EQ(late->firstHeardAt(), now_ - 300s);
  EXPECT_EQ(late->favoritedAt(), late->firstHeardAt());

  EXPECT_EQ(late->artist(), "Late");
  EXPECT_EQ(late->title(), "Song");
  EXPECT_EQ(late->stationName(), "Fjord FM");
  EXPECT_EQ(late->sourceRawValue(), "recognized");
  EXPECT_EQ(late->stationMetadataSourceRawValue(), std::nullopt);
  EXPECT_EQ(late->genres(), std::vector<std::string>{"Jazz"});
  EXPECT_EQ(late->isrc(), std::nullopt);
  EXPECT_EQ(late->deviceName(), std::nullopt);
  // The link exists because "Fjord FM" matches the name of the seeded station s1, and the favicon
  // comes from that station.
  ASSERT_NE(late->station(), nullptr);
  EXPECT_EQ(late->station()->name(), "Fjord FM");
  EXPECT_EQ(late->stationFaviconURLString(), "https://logos.example/s1.png");
  // Each entry gets its own notification identifier.
  ASSERT_TRUE(late->notificationIdentifier() && early->notificationIdentifier());
  EXPECT_NE(*late->notificationIdentifier(), *early->notificationIdentifier());
}

// A, B and C are all 10 minutes ago and D is 20. D is oldest and comes first; the three ties keep
// their list order. No uuids means no stations.
TEST_F(DemoSeeding, EqualTimesKeepTheFileOrderAtEverySeeding) {
  const std::vector<DemoLibrary::Track> tracks{track("A", "1", "x", 10), track("B", "2", "x", 10),
                                               track("C", "3", "x", 10), track("D", "4", "x", 20)};
  seed(sets_, {}, tracks);
  std::vector<std::string> order;
  for (const auto& entry : entriesOldestFirst()) order.push_back(entry->artist().value_or(""));
  EXPECT_EQ(order, (std::vector<std::string>{"D", "A", "B", "C"}));
}

TEST_F(DemoSeeding, AddsEachKnownStationOnceInTheListedOrder) {
  // The duplicate "s3" and the unknown uuid are skipped. Sort order follows the position among the
  // kept uuids: s3 is 0 and s1 is 1. Both dates come from clock_'s wall time, not from now_.
  seed(sets_, {"s3", "unknown", "s1", "s3"}, {track("A", "T", "Nowhere FM", 1)});
  const auto seeded = stations();
  ASSERT_EQ(seeded.size(), 2U);
  EXPECT_EQ(seeded[0]->name(), "Alpen Welle");
  EXPECT_EQ(seeded[0]->sortOrder(), 0);
  EXPECT_EQ(seeded[1]->name(), "Fjord FM");
  EXPECT_EQ(seeded[1]->sortOrder(), 1);
  EXPECT_EQ(seeded[1]->directoryStationUUID(), "s1");
  EXPECT_EQ(seeded[1]->streamURLString(), "https://stream.example/s1");
  EXPECT_EQ(seeded[1]->createdAt(), platform::toStoreDate(clock_.wallNow()));
  EXPECT_EQ(seeded[1]->directoryRefreshedAt(), platform::toStoreDate(clock_.wallNow()));
  // A station name no seeded station has: an entry without station.
  const auto entries = entriesOldestFirst();
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0]->station(), nullptr);
  EXPECT_EQ(entries[0]->stationName(), "Nowhere FM");
  EXPECT_EQ(entries[0]->stationFaviconURLString(), std::nullopt);
}

TEST_F(DemoSeeding, WithoutSuggestionsThereAreNoStations) {
  // With no sets, no uuid resolves. The entry still keeps the station name as text.
  seed({}, {"s1", "s2"}, {track("A", "T", "Fjord FM", 1)});
  EXPECT_TRUE(stations().empty());
  const auto entries = entriesOldestFirst();
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0]->station(), nullptr);
  EXPECT_EQ(entries[0]->stationName(), "Fjord FM");
}

TEST_F(DemoSeeding, CarriesTheOptionalLinksAndHoldsAbsurdTimes) {
  // A value 1000 times the limit ends up exactly kLongestMinutesAgo minutes before now_.
  auto linked = track("A", "T", "x", DemoLibrary::kLongestMinutesAgo * 1000);
  linked.artwork = test::url("https://art.example/a.jpg");
  linked.appleMusic = test::url("https://music.example/album/1");
  linked.appleMusicID = "1";
  seed(sets_, {}, {linked});
  const auto entries = entriesOldestFirst();
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0]->artworkURLString(), "https://art.example/a.jpg");
  EXPECT_EQ(entries[0]->appleMusicURLString(), "https://music.example/album/1");
  EXPECT_EQ(entries[0]->appleMusicID(), "1");
  EXPECT_EQ(entries[0]->firstHeardAt(), now_ - std::chrono::minutes(DemoLibrary::kLongestMinutesAgo));
}

// The valid layout. An explicit null appleMusic and an absent appleMusicID key both decode as
// absent.
json demoJSON() {
  return json{{"stationUUIDs", {"s1", "s2"}},
              {"tracks",
               {{{"artist", "A"},
                 {"title", "T"},
                 {"station", "Fjord FM"},
                 {"minutesAgo", 3},
                 {"artwork", "https://art.example/a.jpg"},
                 {"appleMusic", nullptr},
                 {"genres", {"Jazz"}},
                 {"favorite", true}}}}};
}

TEST(DemoLibraryDecoding, ReadsTheLayoutStrictly) {
  const auto library = DemoLibrary::decode(demoJSON().dump());
  ASSERT_TRUE(library);
  EXPECT_EQ(library->stationUUIDs, (std::vector<std::string>{"s1", "s2"}));
  ASSERT_EQ(library->tracks.size(), 1U);
  EXPECT_EQ(library->tracks[0].artwork->toString(), "https://art.example/a.jpg");
  EXPECT_EQ(library->tracks[0].appleMusic, std::nullopt);
  EXPECT_EQ(library->tracks[0].appleMusicID, std::nullopt);
  EXPECT_TRUE(library->tracks[0].favorite);

  // Each breakage must reject the whole document: a missing favorite, a fractional minutesAgo, an
  // unparsable address, genres as a string, a non-string uuid, or no tracks array.
  const std::vector<std::function<void(json&)>> breakages{
      [](json& d) { d["tracks"][0].erase("favorite"); },
      [](json& d) { d["tracks"][0]["minutesAgo"] = 1.5; },
      [](json& d) { d["tracks"][0]["artwork"] = "no url"; },
      [](json& d) { d["tracks"][0]["genres"] = "Jazz"; },
      [](json& d) { d["stationUUIDs"].push_back(7); },
      [](json& d) { d.erase("tracks"); },
  };
  for (std::size_t i = 0; i < breakages.size(); ++i) {
    // A fresh copy each time, so every attempt carries exactly one fault.
    json document = demoJSON();
    breakages[i](document);
    EXPECT_FALSE(DemoLibrary::decode(document.dump())) << "breakage " << i;
  }
}

}  // namespace
}  // namespace tovalune
