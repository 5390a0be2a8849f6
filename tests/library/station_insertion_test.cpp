/*
 * Exercises RadioStation::insertFromDirectory, which either returns a station from the given list
 * that already holds a directory record or inserts a new one into the context. The fixture helper
 * passes a fixed refresh date and a ManualClock, so timestamps can be compared exactly. stationAt
 * puts stations with chosen sort orders into the context without adding them to any list. The
 * tests show that only the list passed in is searched and used for the sort order, never the rest
 * of the store.
 */
#include <gtest/gtest.h>

#include <limits>

#include "concurrency/clock.h"
#include "library/library_fixture.h"

namespace tovalune {
namespace {

using test::date;
using test::directoryRecord;
using Stations = std::vector<std::shared_ptr<RadioStation>>;

class StationInsertionTest : public test::InMemoryLibrary {
 protected:
  // Every call uses the same refresh date and the fixture's clock, so the tests compare against
  // those values.
  RadioStation::DirectoryInsertion insert(const RadioBrowserStation& record, const Stations& stations) {
    return RadioStation::insertFromDirectory(record, context(), stations, date(2024, 2, 1), clock_);
  }

  // Inserted into the context only; the caller decides whether it also goes into the list.
  std::shared_ptr<RadioStation> stationAt(std::int64_t sortOrder) {
    auto station = RadioStation::make(RadioStation::Fields{.sortOrder = sortOrder});
    context().insert(station);
    return station;
  }

  // A manual clock, so createdAt equals its fixed start time.
  ManualClock clock_;
};

TEST_F(StationInsertionTest, NewStationTakesTheResolvedAddressAndTheRecordsDetails) {
  const auto record = directoryRecord("uuid-1", "Nightjar", "http://listed.example/a", "https://resolved.example/b");
  const auto result = insert(record, {});
  // An empty list can hold no match, so this call must insert.
  ASSERT_TRUE(result.inserted);
  const auto& station = *result.station;
  EXPECT_EQ(station.modelContext(), &context());
  EXPECT_TRUE(station.isInserted());
  EXPECT_EQ(station.name(), "Nightjar");
  // The stream address is the record's resolved address, not its listed one.
  EXPECT_EQ(station.streamURLString(), "https://resolved.example/b");
  EXPECT_TRUE(station.isEnabled());
  // With no stations listed, the sort order starts at 0.
  EXPECT_EQ(station.sortOrder(), 0);
  // createdAt comes from the clock's wall start, while directoryRefreshedAt comes from the date
  // argument.
  EXPECT_EQ(station.createdAt(), platform::toStoreDate(ManualClock::kWallStart));
  EXPECT_EQ(station.directoryRefreshedAt(), std::optional<StoreDate>(date(2024, 2, 1)));
  EXPECT_EQ(station.directoryStationUUID(), std::optional<std::string>("uuid-1"));
  EXPECT_EQ(station.directoryFaviconURLString(), std::optional<std::string>("https://radio.example/logo.png"));
  EXPECT_EQ(station.metadataSource(), StationMetadataSource::unknown);
  EXPECT_EQ(station.publishesTrackTitles(), std::nullopt);
  EXPECT_EQ(station.metadataObservedAt(), std::nullopt);

  // Saving and reading back through another context shows that the insert reached the store.
  ASSERT_TRUE(context().save().ok());
  EXPECT_EQ(fetchAll<RadioStation>(*otherContext()).size(), 1U);
}

TEST_F(StationInsertionTest, SortOrderFollowsTheGivenList) {
  const auto record = directoryRecord("new", "N", "http://new.example/", "http://new.example/");
  struct Case {
    std::vector<std::int64_t> listed;
    std::int64_t expected;
  };
  constexpr auto maximum = std::numeric_limits<std::int64_t>::max();
  // The new sort order is the largest listed one plus one: {0, 5, 2} gives 6 and {-3} gives -2. At
  // the int64 maximum it stays at the maximum.
  const Case cases[] = {{{0, 5, 2}, 6}, {{-3}, -2}, {{maximum}, maximum}};
  for (const auto& testCase : cases) {
    Stations stations;
    for (const auto order : testCase.listed) stations.push_back(stationAt(order));
    // A stored station that is not in the list is not consulted.
    stationAt(1000);
    // Each row adds more stations to the same context, yet only the listed ones set the order.
    EXPECT_EQ(insert(record, stations).station->sortOrder(), testCase.expected);
  }
}

TEST_F(StationInsertionTest, FindsTheStoredStationThatAlreadyHoldsTheRecord) {
  auto byUUID = RadioStation::make(RadioStation::Fields{.name = "Mine", .streamURLString = "http://mine.example/",
                                                        .directoryStationUUID = "uuid-1"});
  auto byAddress = RadioStation::make(RadioStation::Fields{.name = "Typed", .streamURLString = "http://typed.example/Live/"});
  context().insert(byUUID);
  context().insert(byAddress);
  ASSERT_TRUE(context().save().ok());
  const Stations stations = fetchAll<RadioStation>(context());

  // A UUID match returns the stored station untouched: its name, address and refresh date do not
  // change.
  const auto sameUUID = insert(directoryRecord("uuid-1", "Theirs", "http://x.example/", "http://y.example/"), stations);
  EXPECT_FALSE(sameUUID.inserted);
  EXPECT_EQ(sameUUID.station, byUUID);
  EXPECT_EQ(byUUID->name(), "Mine");
  EXPECT_EQ(byUUID->streamURLString(), "http://mine.example/");
  EXPECT_EQ(byUUID->directoryRefreshedAt(), std::nullopt);

  // The record's resolved address differs from the stored stream only in case and trailing slash,
  // so the address key finds it.
  const auto sameStream = insert(directoryRecord("uuid-2", "T", "http://z.example/", "HTTP://TYPED.example/live"), stations);
  EXPECT_FALSE(sameStream.inserted);
  EXPECT_EQ(sameStream.station, byAddress);
  // Neither match wrote anything, so the context has no pending changes.
  EXPECT_FALSE(context().hasChanges());
}

TEST_F(StationInsertionTest, OnlyTheGivenListIsSearched) {
  const auto record = directoryRecord("uuid-7", "Twice", "http://twice.example/", "http://twice.example/");
  Stations stations;
  // The same record twice against an empty list gives two separate stations, since insertion does
  // not add to the caller's list.
  const auto first = insert(record, stations);
  const auto second = insert(record, stations);
  EXPECT_TRUE(first.inserted && second.inserted);
  EXPECT_NE(first.station, second.station);

  // The chooser hands each inserted station back in the list.
  stations.push_back(first.station);
  // The list now holds the first station, so the UUID match returns it.
  const auto third = insert(record, stations);
  EXPECT_FALSE(third.inserted);
  EXPECT_EQ(third.station, first.station);
  ASSERT_TRUE(context().save().ok());
  // Two stations were saved, because the third call inserted nothing.
  EXPECT_EQ(fetchAll<RadioStation>(context()).size(), 2U);
}

}  // namespace
}  // namespace tovalune
