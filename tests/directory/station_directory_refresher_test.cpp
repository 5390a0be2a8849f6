/*
 * Tests StationDirectoryRefresher: which saved stations a pass looks up, in what order and by what
 * key, and what each outcome writes to the store. The fake look-up, ScriptedLookup, records each
 * request and holds its completion until the test answers it. A test adds stations to an in-memory
 * store, starts a pass, answers or cancels look-ups in turn, and then checks the stations'
 * directory fields, the log and the unsaved changes. The last test swaps in a real
 * RadioBrowserClient against the fake directory.
 */
#include <gtest/gtest.h>

#include "concurrency/manual_main_thread.h"
#include "directory/station_directory_refresher.h"
#include "directory_fixtures.h"
#include "fake_directory.h"
#include "library/captured_log.h"
#include "library/model_container.h"
#include "library/radio_station.h"
#include "record_builder.h"
#include "scripted_lookup.h"
#include "support/history_write_refusal.h"

namespace tovalune {
namespace {

using std::chrono::seconds;
using directory_test::RecordBuilder;
using directory_test::ScriptedLookup;

class StationDirectoryRefresherTest : public ::testing::Test {
 protected:
  // Every test gets its own in-memory store. Opening it must succeed before anything else runs.
  void SetUp() override {
    auto opened = ModelContainer::open(ModelConfiguration::inMemory());
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    container = std::move(*opened);
  }

  ModelContext& context() { return container->mainContext(); }
  ManualClock& clock() { return mainThread.manualClock(); }
  platform::StoreDate now() { return platform::toStoreDate(clock().wallNow()); }

  // Saves each station right away, so a pass only ever sees persisted stations.
  std::shared_ptr<RadioStation> addStation(std::string name, std::string url, std::int64_t sortOrder,
                                           std::optional<std::string> uuid = std::nullopt,
                                           std::optional<platform::StoreDate> refreshedAt = std::nullopt) {
    auto station = RadioStation::make({.name = std::move(name), .streamURLString = std::move(url),
                                       .sortOrder = sortOrder, .directoryStationUUID = std::move(uuid)});
    station->setDirectoryRefreshedAt(refreshedAt);
    context().insert(station);
    EXPECT_TRUE(context().save().ok());
    return station;
  }

  std::shared_ptr<StationDirectoryRefresher> makeRefresher(StationDirectoryLookup& with) {
    return StationDirectoryRefresher::create(context(), with, mainThread, clock());
  }

  // Starts a pass and lets it reach its first look-up.
  void startPass(bool force = false) {
    // refresh only schedules the pass on the manual main thread. runPending then runs it up to its
    // first look-up.
    refresher->refresh(force);
    mainThread.runPending();
  }

  ManualMainThread mainThread;
  test::CapturedAppLog log{mainThread};
  std::shared_ptr<ModelContainer> container;
  ScriptedLookup lookup;
  // Tests assign this themselves, after the lookup member it refers to exists.
  std::shared_ptr<StationDirectoryRefresher> refresher = nullptr;
};

// A station is due when it has never been refreshed or was refreshed 86,400 seconds or more ago.
// Fresh, at 86,399 seconds, is skipped. Unparsable has no usable address or id, so it is skipped
// too. The rest go in sortOrder: Never (2), Empty Id (3), Day Old (4).
TEST_F(StationDirectoryRefresherTest, DueStationsInSortOrderAndHowEachIsLookedUp) {
  refresher = makeRefresher(lookup);
  addStation("Fresh", "http://fresh.example/", 0, "f", now() - seconds(86'399));
  addStation("Day Old", "http://dayold.example/", 4, "d", now() - seconds(86'400));
  addStation("Never", "http://never.example/", 2);
  addStation("Empty Id", " http://empty.example/a \n", 3, "");
  addStation("Unparsable", "not a url", 1);
  startPass();
  for (int i = 0; i < 3; ++i) {
    lookup.answer(std::optional<RadioBrowserStation>());
    mainThread.runPending();
  }
  // With no id, or an empty one, the station is looked up by its trimmed address and name. A
  // station with an id is looked up by that id.
  EXPECT_EQ(lookup.requested(), (std::vector<std::string>{"url:http://never.example/|Never",
                                                          "url:http://empty.example/a|Empty Id", "uuid:d"}));
  EXPECT_FALSE(refresher->isRunning());

  // Forced: every station with something to look it up by; the unparsable one is never
  // stamped and so is examined again.
  lookup.calls.clear();
  lookup.answered = 0;
  startPass(true);
  while (lookup.answered < lookup.calls.size()) lookup.answer(std::optional<RadioBrowserStation>());
  // Four look-ups: Fresh, Day Old, Never and Empty Id.
  EXPECT_EQ(lookup.requested().size(), 4U);
  auto stations = context().fetch<RadioStation>();
  for (const auto& station : *stations) {
    EXPECT_EQ(station->directoryRefreshedAt().has_value(), station->name() != "Unparsable") << station->name();
  }
}

// The clock moves five seconds after the pass starts. The stamps below equal the later time, so a
// station is stamped when its answer arrives. A failure leaves no stamp and logs a line. An empty
// answer stamps the station but writes no directory data. A record fills the directory fields. No
// changes are left unsaved.
TEST_F(StationDirectoryRefresherTest, OutcomesOfOneLookUp) {
  refresher = makeRefresher(lookup);
  const auto failing = addStation("Failing", "http://a.example/", 0, "a");
  const auto unknown = addStation("Unknown", "http://b.example/", 1, "b");
  const auto known = addStation("Known", "http://c.example/", 2, "c");
  startPass();
  clock().advance(seconds(5));
  lookup.answer(RadioBrowserClientError::server(503));
  lookup.answer(std::optional<RadioBrowserStation>());
  lookup.answer(std::optional<RadioBrowserStation>(
      RecordBuilder("c", "Known FM", "http://c.example/").codec("AAC").bitrate(96).votes(12)));
  EXPECT_FALSE(failing->directoryRefreshedAt());
  EXPECT_EQ(log.messages(),
            std::vector<std::string>{"could not refresh Radio Browser data for Failing: Radio Browser returned HTTP 503."});
  EXPECT_EQ(unknown->directoryRefreshedAt(), now());
  EXPECT_FALSE(unknown->directoryCodec());
  EXPECT_EQ(known->directoryRefreshedAt(), now());
  EXPECT_EQ(known->directoryName(), "Known FM");
  EXPECT_EQ(known->directoryCodec(), "AAC");
  EXPECT_EQ(known->directoryVotes(), 12);
  EXPECT_FALSE(context().hasChanges());
}

// The station is deleted and saved while its look-up is open. The late answer writes nothing for
// it, the pass still moves on to the next station, and nothing is logged.
TEST_F(StationDirectoryRefresherTest, StationDeletedDuringItsLookUpIsLeftAlone) {
  refresher = makeRefresher(lookup);
  const auto doomed = addStation("Doomed", "http://a.example/", 0, "a");
  const auto next = addStation("Next", "http://b.example/", 1, "b");
  startPass();
  context().deleteModel(doomed);
  ASSERT_TRUE(context().save().ok());
  lookup.answer(std::optional<RadioBrowserStation>(RecordBuilder("a", "Doomed", "http://a.example/")));
  EXPECT_EQ(lookup.requested(), (std::vector<std::string>{"uuid:a", "uuid:b"}));
  EXPECT_FALSE(context().hasChanges());
  EXPECT_TRUE(log.messages().empty());
  EXPECT_EQ(context().fetchCount<RadioStation>().value(), 1);
}

TEST_F(StationDirectoryRefresherTest, RefreshDuringAPassIsDropped) {
  refresher = makeRefresher(lookup);
  addStation("One", "http://a.example/", 0, "a");
  startPass();
  // A second refresh while a pass is running is ignored, even when forced. No second look-up
  // appears.
  refresher->refresh(true);
  mainThread.runPending();
  EXPECT_EQ(lookup.calls.size(), 1U);
  lookup.answer(std::optional<RadioBrowserStation>());
  EXPECT_FALSE(refresher->isRunning());
  // Once the pass has ended, a forced refresh starts again and looks the station up a second time.
  startPass(true);
  EXPECT_EQ(lookup.calls.size(), 2U);
}

TEST_F(StationDirectoryRefresherTest, FailedSaveIsLoggedAndLeavesTheChangesPending) {
  refresher = makeRefresher(lookup);
  const auto station = addStation("Station", "http://a.example/", 0, "a");
  // The trigger makes every update of a RadioStation row fail with that message. The refresher's
  // save fails while the insert already made stays in place.
  test::executeOnStore(*container,
                       "CREATE TRIGGER refuseStation BEFORE UPDATE ON RadioStation BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  startPass();
  lookup.answer(std::optional<RadioBrowserStation>());
  ASSERT_EQ(log.messages().size(), 1U);
  EXPECT_TRUE(log.messages()[0].starts_with("could not refresh Radio Browser data for Station: ")) << log.messages()[0];
  EXPECT_NE(log.messages()[0].find("disk full"), std::string::npos);
  // The failed save is only logged. The stamp stays on the in-memory station as an unsaved change.
  EXPECT_TRUE(context().hasChanges());
  EXPECT_EQ(station->directoryRefreshedAt(), now());
}

TEST_F(StationDirectoryRefresherTest, CancelledPassWritesNothingLate) {
  refresher = makeRefresher(lookup);
  const auto station = addStation("Station", "http://a.example/", 0, "a");
  addStation("Later", "http://b.example/", 1, "b");
  startPass();
  // Cancelling marks the token the open look-up holds.
  refresher->cancel();
  EXPECT_TRUE(lookup.calls[0].cancellation.isCancelled());
  // An answer that arrives after cancelling writes nothing and starts no look-up for Later.
  lookup.answer(std::optional<RadioBrowserStation>(RecordBuilder("a", "Station", "http://a.example/")));
  EXPECT_EQ(lookup.calls.size(), 1U);
  EXPECT_FALSE(station->directoryRefreshedAt());
  EXPECT_FALSE(refresher->isRunning());
}

TEST_F(StationDirectoryRefresherTest, PassNeverStartsForAGoneRefresher) {
  refresher = makeRefresher(lookup);
  addStation("Station", "http://a.example/", 0, "a");
  // The pass is scheduled and the refresher is dropped before the main thread runs. The scheduled
  // work then starts no look-up.
  refresher->refresh(false);
  refresher.reset();
  mainThread.runPending();
  EXPECT_TRUE(lookup.calls.empty());
}

TEST_F(StationDirectoryRefresherTest, EndToEndThroughTheFakeDirectory) {
  directory_test::DirectoryTestEnvironment::start();
  directory_test::FakeDirectory directory(1);
  // Uses the fixture's third station and serves it as the only by-address result on the single
  // mirror.
  nlohmann::json element = directory_test::directoryFixtureJson("stations_search.json").at(2);  // BBC World Service
  directory.routeAll("/json/stations/byurl", test::Response::fixed(nlohmann::json::array({element}).dump()));
  RadioBrowserClient client(directory.configuration(clock()));
  // The real client is the look-up. The station has no id, so it is looked up by address.
  refresher = makeRefresher(client);
  const auto station = addStation("World Service", element["url"].get<std::string>(), 0);
  startPass();
  // The client answers through the network, so the test pumps Qt events until the pass finishes.
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return !refresher->isRunning(); }));
  // Answering by address records the directory's station id on the saved station.
  EXPECT_EQ(station->directoryStationUUID(), element["stationuuid"].get<std::string>());
  EXPECT_EQ(station->directoryRefreshedAt(), now());
  EXPECT_EQ(directory.mirrorRequests().back().path(), "/json/stations/byurl");
}

}  // namespace
}  // namespace tovalune
