/*
 * Checks the model container and its contexts against a real SQLite file and against a shared
 * in-memory store. FileLibrary gives each test a fresh temporary directory, and it uses helpers
 * that open their own connection to that file. Through them a test can plant triggers that make
 * the container's next save fail, and it can count rows behind the context's back.
 * ModelContextTest works on the in-memory store and pairs the main context with a second context
 * on the same store. Together they cover identity, pending changes, failed saves, rollback,
 * relationships, observers and cross-thread announcements.
 */
#include "library/model_context.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QThread>

#include <thread>

#include "library/library_fixture.h"
#include "platform/store/sqlite_connection.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tovalune {
namespace {

using test::date;
using test::url;

// Every attribute of both records set away from its default.
std::shared_ptr<RadioStation> fullStation() {
  auto station = RadioStation::make(RadioStation::Fields{
      .name = "Nightjar FM",
      .streamURLString = " http://nightjar.example/live \n",
      .isEnabled = false,
      .sortOrder = -4,
      .createdAt = date(1, 1, 2),  // before 1970 and near the distant past
      .directoryStationUUID = "uuid-1",
      .metadataSource = StationMetadataSource::timed,
      .publishesTrackTitles = false,
      .metadataObservedAt = date(2024, 5, 1, 8, 30),
  });
  // The directory and dispute attributes are set after make. The refreshed date carries one extra
  // microsecond, so the round trip below shows that sub-second precision survives the store.
  station->setDirectoryName("Nightjar");
  station->setDirectoryResolvedURLString("https://nightjar.example/live");
  station->setDirectoryHomepageURLString("https://nightjar.example/");
  station->setDirectoryFaviconURLString("https://nightjar.example/logo.png");
  station->setDirectoryTagsString("jazz,ambient");
  station->setDirectoryCountry("Iceland");
  station->setDirectoryCountryCode("IS");
  station->setDirectoryLanguage("icelandic");
  station->setDirectoryCodec("AAC");
  station->setDirectoryBitrate(96);
  station->setDirectoryIsHLS(true);
  station->setDirectoryVotes(-2);
  station->setDirectoryLastCheckOK(false);
  station->setDirectoryLastCheckAt(date(2024, 4, 30));
  station->setDirectoryRefreshedAt(date(2024, 5, 2) + std::chrono::microseconds(1));
  station->setMetadataDisputes(3);
  return station;
}

// The empty shazamID must come back as a present empty string and not as absent. The sequence
// number is above the 32-bit range, and the genres hold non-ASCII text and quotes, so the stored
// list must escape them.
std::shared_ptr<PlayedTrack> fullTrack(const std::shared_ptr<RadioStation>& station) {
  auto track = PlayedTrack::make(PlayedTrack::Fields{
      .displayTitle = "Artist \u2013 Song",
      .artist = "Artist",
      .title = "Song",
      .station = station,
      .stationName = "Nightjar FM",
      .firstHeardAt = date(2024, 5, 1, 9),
      .notificationIdentifier = "ID-1",
      .sequenceNumber = 9'000'000'000,
      .source = TrackTitleSource::recognized,
      .stationMetadataSource = StationMetadataSource::icy,
      .stationFaviconURL = url("https://nightjar.example/logo.png"),
      .artworkURL = url("https://art.example/a.jpg"),
      .appleMusicID = "123",
      .appleMusicURL = url("https://music.example/123"),
      .isrc = "USXYZ2400001",
      .shazamID = "",
      .genres = {"Jazz", "Caf\u00e9 \"Lounge\""},
      .deviceName = "Desk",
  });
  // Favourite date and announced title are set after make.
  track->setFavoritedAt(date(2024, 5, 3));
  track->setAnnouncedTitle("SONG by ARTIST");
  return track;
}

// Opens a second read-write connection to the container's file so a test can change the schema
// underneath it. An ASSERT inside a void helper only ends the helper, not the calling test.
void execute(const std::filesystem::path& path, const char* sql) {
  auto connection = platform::SqliteConnection::open(path.string(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(connection.ok());
  auto status = connection->execute(sql);
  ASSERT_TRUE(status.ok()) << status.error().message;
}

// Yields -1 when the query fails, a value no expected count matches, so the caller's EXPECT_EQ
// fails as well.
std::int64_t count(const std::filesystem::path& path, const char* sql) {
  auto connection = platform::SqliteConnection::open(path.string(), SQLITE_OPEN_READWRITE);
  EXPECT_TRUE(connection.ok());
  auto value = connection->queryInteger(sql);
  EXPECT_TRUE(value.ok());
  return value.ok() ? *value : -1;
}

class FileLibrary : public testing::Test {
 protected:
  // A failed open is reported with the store's own message and yields nullptr.
  std::shared_ptr<ModelContainer> open() {
    auto container = ModelContainer::open(ModelConfiguration::onDisk(path_));
    EXPECT_TRUE(container.ok()) << (container.ok() ? "" : container.error().message);
    return container.ok() ? *container : nullptr;
  }

  tovalune::test::TempDir dir_;
  // Declared after dir_ because members initialise in declaration order and the path comes from
  // the directory.
  std::filesystem::path path_ = dir_.file("Tovalune/library.sqlite");
};

TEST_F(FileLibrary, KeepsEveryAttributeAcrossCloseAndReopen) {
  PersistentIdentifier stationID;
  PersistentIdentifier trackID;
  std::vector<platform::StoreValue> stationValues;
  std::vector<platform::StoreValue> trackValues;
  {
    // The inner scope destroys this first container before the second open, so the fetches below
    // can only see what reached the file.
    auto container = open();
    auto station = fullStation();
    auto track = fullTrack(station);
    container->mainContext().insert(track);  // brings its new station along
    EXPECT_TRUE(station->isInserted());
    ASSERT_TRUE(container->mainContext().save().ok());
    stationID = station->persistentModelID();
    trackID = track->persistentModelID();
    // storedValues snapshots every attribute at once, and the comparison after reopening checks
    // them all. The typed readers below then spot check the awkward ones.
    stationValues = station->storedValues();
    trackValues = track->storedValues();
  }
  auto container = open();
  auto stations = container->mainContext().fetch<RadioStation>();
  auto tracks = container->mainContext().fetch<PlayedTrack>();
  ASSERT_TRUE(stations.ok() && tracks.ok());
  ASSERT_EQ(stations->size(), 1U);
  ASSERT_EQ(tracks->size(), 1U);
  const auto& station = stations->front();
  const auto& track = tracks->front();
  EXPECT_EQ(station->persistentModelID(), stationID);
  EXPECT_EQ(track->persistentModelID(), trackID);
  EXPECT_EQ(station->storedValues(), stationValues);
  EXPECT_EQ(track->storedValues(), trackValues);
  // Spot checks through the typed readers.
  EXPECT_EQ(station->createdAt(), date(1, 1, 2));
  EXPECT_EQ(station->directoryRefreshedAt(), date(2024, 5, 2) + std::chrono::microseconds(1));
  EXPECT_EQ(station->publishesTrackTitles(), false);
  EXPECT_EQ(station->directoryIsHLS(), true);
  EXPECT_EQ(track->genres(), (std::vector<std::string>{"Jazz", "Caf\u00e9 \"Lounge\""}));
  EXPECT_EQ(track->shazamID(), std::optional<std::string>(""));
  // The relationship resolves to the very object fetch returned, not to a second copy of the row.
  EXPECT_EQ(track->station(), station);
}

TEST_F(FileLibrary, FailedSaveKeepsPendingChangesUntilALaterSave) {
  auto container = open();
  ModelContext& context = container->mainContext();
  auto kept = RadioStation::make(RadioStation::Fields{.name = "A"});
  auto doomed = RadioStation::make(RadioStation::Fields{.name = "D"});
  context.insert(kept);
  context.insert(doomed);
  ASSERT_TRUE(context.save().ok());

  // One pending change of each kind: an update, an insert and a delete.
  kept->setName("B");
  auto added = RadioStation::make(RadioStation::Fields{.name = "N"});
  context.insert(added);
  context.deleteModel(doomed);
  // The trigger aborts any row update, so the save fails on the pending rename of kept.
  // RAISE(ABORT) must surface as constraintViolation, and its message must be readable.
  execute(path_, "CREATE TRIGGER refuse BEFORE UPDATE ON RadioStation BEGIN SELECT RAISE(ABORT, 'refused'); END");

  int announcements = 0;
  QObject::connect(container.get(), &ModelContainer::storeChanged, [&] { ++announcements; });
  const auto failed = context.save();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, platform::StoreErrorCode::constraintViolation);
  EXPECT_NE(failed.error().localizedDescription().find("refused"), std::string::npos);
  // A failed save announces nothing and keeps every pending change. Both original rows are still
  // on disk under their old names.
  EXPECT_EQ(announcements, 0);
  EXPECT_TRUE(context.hasChanges());
  EXPECT_TRUE(added->isInserted());
  EXPECT_TRUE(doomed->isDeleted());
  EXPECT_EQ(count(path_, "SELECT COUNT(*) FROM RadioStation WHERE name IN ('A', 'D')"), 2);

  // With the trigger gone, the same pending changes save unchanged. B and N remain, and D is gone,
  // so two rows in all.
  execute(path_, "DROP TRIGGER refuse");
  ASSERT_TRUE(context.save().ok());
  EXPECT_EQ(announcements, 1);
  EXPECT_FALSE(context.hasChanges());
  EXPECT_EQ(count(path_, "SELECT COUNT(*) FROM RadioStation"), 2);
  EXPECT_EQ(count(path_, "SELECT COUNT(*) FROM RadioStation WHERE name IN ('B', 'N')"), 2);
  // Once its deletion is saved, the deleted object is detached from the context.
  EXPECT_EQ(doomed->modelContext(), nullptr);
  // Nothing pending: no transaction, no announcement.
  ASSERT_TRUE(context.save().ok());
  EXPECT_EQ(announcements, 1);
}

TEST_F(FileLibrary, RollbackAfterAFailedSaveRestoresAttributesAndUndeletes) {
  auto container = open();
  ModelContext& context = container->mainContext();
  auto station = RadioStation::make(RadioStation::Fields{.name = "A", .sortOrder = 1});
  auto track = PlayedTrack::make(PlayedTrack::Fields{.displayTitle = "Song", .station = station, .stationName = "A"});
  context.insert(track);
  ASSERT_TRUE(context.save().ok());

  std::vector<std::size_t> heard;
  // The token must stay alive for the observer to keep hearing changes.
  auto token = station->observe([&](std::size_t attribute) { heard.push_back(attribute); });
  station->setName("B");
  station->setSortOrder(7);
  auto added = RadioStation::make();
  context.insert(added);
  // Deleting the station clears the track's reference at once, before any save.
  context.deleteModel(station);
  EXPECT_EQ(track->station(), nullptr);
  // This time the trigger blocks deletes, so the save fails on the pending removal of station.
  execute(path_, "CREATE TRIGGER refuse BEFORE DELETE ON RadioStation BEGIN SELECT RAISE(ABORT, 'refused'); END");
  ASSERT_FALSE(context.save().ok());

  // Only what rollback reports is counted. The name and sort order were each changed once, so
  // restoring them gives two notifications.
  heard.clear();
  context.rollback();
  EXPECT_FALSE(context.hasChanges());
  EXPECT_EQ(station->name(), "A");
  EXPECT_EQ(station->sortOrder(), 1);
  EXPECT_FALSE(station->isDeleted());
  EXPECT_EQ(track->station(), station);
  // An insert that was never saved is dropped and detached.
  EXPECT_EQ(added->modelContext(), nullptr);
  EXPECT_FALSE(added->isInserted());
  EXPECT_EQ(heard.size(), 2U);
  // After rollback, fetch sees just the one saved station and not the dropped insert.
  auto stations = context.fetch<RadioStation>();
  ASSERT_TRUE(stations.ok());
  ASSERT_EQ(stations->size(), 1U);
  EXPECT_EQ(stations->front(), station);
}

TEST_F(FileLibrary, DeletingAStationNullifiesItsEntriesInMemoryAndOnDisk) {
  auto container = open();
  ModelContext& context = container->mainContext();
  auto station = RadioStation::make(RadioStation::Fields{.name = "Gone FM"});
  auto loaded = PlayedTrack::make(PlayedTrack::Fields{.displayTitle = "One", .station = station, .stationName = "Gone FM"});
  context.insert(loaded);
  {
    // An entry that is not in memory when the station is deleted.
    auto other = PlayedTrack::make(PlayedTrack::Fields{.displayTitle = "Two", .station = station, .stationName = "Gone FM"});
    // other is the second entry pointing at the station, the one the loop below reaches only
    // through fetch.
    context.insert(other);
  }
  ASSERT_TRUE(context.save().ok());
  const PersistentIdentifier stationID = station->persistentModelID();

  context.deleteModel(station);
  // The in-memory entry loses its station, and the cleared reference counts as a change of its own
  // to be saved.
  EXPECT_EQ(loaded->station(), nullptr);
  EXPECT_TRUE(loaded->hasChanges());
  // Fetch returns both entries. Each has lost its station, yet both keep the station's name as
  // plain text.
  for (const auto& track : context.fetch<PlayedTrack>().value()) {
    EXPECT_EQ(track->station(), nullptr);
    EXPECT_FALSE(track->belongsToStation(stationID));
    EXPECT_EQ(track->stationName(), "Gone FM");
  }
  ASSERT_TRUE(context.save().ok());

  EXPECT_EQ(count(path_, "SELECT COUNT(*) FROM PlayedTrack"), 2);
  // On disk, both rows have a NULL station column and keep their stationName.
  EXPECT_EQ(count(path_, "SELECT COUNT(*) FROM PlayedTrack WHERE station IS NULL AND stationName = 'Gone FM'"), 2);
  // A fresh context reads only from the store. Since the station row is gone, looking up its
  // identifier yields nothing.
  auto fresh = container->makeContext();
  ASSERT_TRUE(fresh.ok());
  for (const auto& track : (*fresh)->fetch<PlayedTrack>().value()) EXPECT_EQ(track->station(), nullptr);
  EXPECT_EQ((*fresh)->model(stationID), nullptr);
}

class ModelContextTest : public test::InMemoryLibrary {
 protected:
  // Stations s0..s4 with sort orders 0..4, saved.
  std::vector<std::shared_ptr<RadioStation>> saveStations() {
    std::vector<std::shared_ptr<RadioStation>> stations;
    for (int i = 0; i < 5; ++i) {
      // Station i gets name "si" and sortOrder i, so sort order and creation order start out the
      // same.
      stations.push_back(RadioStation::make(RadioStation::Fields{.name = "s" + std::to_string(i), .sortOrder = i}));
      context().insert(stations.back());
    }
    EXPECT_TRUE(context().save().ok());
    return stations;
  }

  static std::vector<std::string> names(const std::vector<std::shared_ptr<RadioStation>>& stations) {
    std::vector<std::string> result;
    for (const auto& station : stations) result.push_back(station->name());
    return result;
  }
};

TEST_F(ModelContextTest, KeepsOneObjectPerRowWithAStableIdentifier) {
  auto station = RadioStation::make();
  // The identifier exists before insert, already names the entity, and is unchanged by the save.
  const PersistentIdentifier id = station->persistentModelID();
  EXPECT_EQ(id.entityName, "RadioStation");
  context().insert(station);
  ASSERT_TRUE(context().save().ok());
  EXPECT_EQ(station->persistentModelID(), id);

  EXPECT_EQ(fetchAll<RadioStation>(context()).front(), station);
  EXPECT_EQ(context().model<RadioStation>(id), station);
  // A lookup typed as the wrong entity yields nullptr even for a known identifier.
  EXPECT_EQ(context().model<PlayedTrack>(id), nullptr);

  // A second context reaches the same in-memory store with objects of its own.
  auto other = otherContext();
  auto theirs = fetchAll<RadioStation>(*other);
  ASSERT_EQ(theirs.size(), 1U);
  // Each context has its own object for a row, but both objects carry the same persistent
  // identifier.
  EXPECT_NE(theirs.front(), station);
  EXPECT_EQ(theirs.front()->persistentModelID(), id);
  EXPECT_TRUE(theirs.front()->hasIdentifier(id));
}

TEST_F(ModelContextTest, FetchCountsPendingChangesWithSortLimitAndOffset) {
  auto stations = saveStations();
  auto added = RadioStation::make(RadioStation::Fields{.name = "s9", .sortOrder = 2});
  context().insert(added);
  // Saved orders are s0..s4 = 0..4. Pending changes add s9 at 2, move s4 to -1 and delete s1.
  // dropped is inserted and deleted before any save, so it never appears.
  stations[4]->setSortOrder(-1);
  context().deleteModel(stations[1]);
  auto dropped = RadioStation::make(RadioStation::Fields{.name = "never saved"});
  context().insert(dropped);
  context().deleteModel(dropped);

  FetchDescriptor<RadioStation> sorted;
  sorted.sortBy = {RadioStation::Property::sortOrder.ascending()};
  // Ascending order traced: s4 (-1), s0 (0), s2 (2), s9 (2), s3 (3).
  EXPECT_EQ(names(fetchAll(context(), sorted)), (std::vector<std::string>{"s4", "s0", "s2", "s9", "s3"}));

  sorted.fetchOffset = 1;
  sorted.fetchLimit = 2;
  // Offset 1 skips s4, and limit 2 then keeps s0 and s2.
  EXPECT_EQ(names(fetchAll(context(), sorted)), (std::vector<std::string>{"s0", "s2"}));

  FetchDescriptor<RadioStation> stored;
  stored.includePendingChanges = false;
  // The stored rows alone are still the five saved stations, s1 included and s9 excluded.
  EXPECT_EQ(fetchAll(context(), stored).size(), 5U);

  FetchDescriptor<RadioStation> above2;
  above2.predicate = RadioStation::Property::sortOrder > std::int64_t{2};
  // With pending changes, only s3 (3) is above 2, since s4 is now -1. From the store, s3 and s4
  // both qualify, which gives 2.
  EXPECT_EQ(context().fetchCount(above2).value(), 1);
  above2.includePendingChanges = false;
  EXPECT_EQ(context().fetchCount(above2).value(), 2);

  ASSERT_TRUE(context().save().ok());
  FetchDescriptor<RadioStation> byName;
  byName.sortBy = {RadioStation::Property::name.descending()};
  byName.fetchLimit = 2;
  // After the save the names are s0, s2, s3, s4 and s9. Descending with limit 2 gives s9, s4.
  EXPECT_EQ(names(fetchAll(context(), byName)), (std::vector<std::string>{"s9", "s4"}));
  EXPECT_EQ(context().fetchCount<RadioStation>().value(), 5);
}

TEST_F(ModelContextTest, FetchValuesReadsAttributesWithoutObjects) {
  auto stations = saveStations();
  stations[2]->setDirectoryCountry("Iceland");
  ASSERT_TRUE(context().save().ok());
  const std::size_t nameAndCountry[] = {RadioStation::Property::name.index(),
                                        RadioStation::Property::directoryCountry.index()};
  FetchDescriptor<RadioStation> descending;
  descending.sortBy = {RadioStation::Property::sortOrder.descending()};
  // Sort orders below 3 are s0, s1 and s2. Descending with limit 2 leaves s2 then s1. s1 has no
  // country, so its second value is the empty StoreValue.
  descending.predicate = RadioStation::Property::sortOrder < std::int64_t{3};
  descending.fetchLimit = 2;
  const std::vector<std::vector<platform::StoreValue>> stored = {
      {std::string("s2"), std::string("Iceland")}, {std::string("s1"), platform::StoreValue{}}};

  // A fresh context: straight from the store, nothing registered.
  auto other = otherContext();
  EXPECT_EQ(other->fetchValues(descending, nameAndCountry).value(), stored);
  // A lookup after fetchValues still loads the row from the store with its saved country.
  EXPECT_EQ(other->model<RadioStation>(stations[2]->persistentModelID())->directoryCountry(), "Iceland");

  // Pending changes count as in fetch(), or not when asked.
  stations[2]->setName("renamed");
  context().deleteModel(stations[1]);
  auto values = context().fetchValues(descending, nameAndCountry);
  ASSERT_TRUE(values.ok());
  // Pending changes traced: s1 is deleted and s2 is renamed, so the two rows become renamed and
  // s0.
  EXPECT_EQ(*values, (std::vector<std::vector<platform::StoreValue>>{{std::string("renamed"), std::string("Iceland")},
                                                                     {std::string("s0"), platform::StoreValue{}}}));
  descending.includePendingChanges = false;
  EXPECT_EQ(context().fetchValues(descending, nameAndCountry).value(), stored);

  // An attribute index outside the schema fails both when reading the store and when matching
  // pending changes.
  const std::size_t unknown[] = {999};
  EXPECT_FALSE(context().fetchValues(descending, unknown).ok());
  descending.includePendingChanges = true;
  EXPECT_FALSE(context().fetchValues(descending, unknown).ok());
}

TEST_F(ModelContextTest, ObserversHearWritesRollbacksAndSavesOfOtherContexts) {
  auto station = saveStations().front();
  std::vector<std::size_t> heard;
  auto token = station->observe([&](std::size_t attribute) { heard.push_back(attribute); });

  station->setName("renamed");
  context().rollback();
  // The rename and its rollback each notify name once, so name is heard twice.
  EXPECT_EQ(heard, (std::vector<std::size_t>{RadioStation::Property::name.index(), RadioStation::Property::name.index()}));
  heard.clear();

  // Another context saves a new name and sort order while this one has an unsaved
  // sort order of its own: the name comes in, the local sort order stays.
  station->setSortOrder(50);
  heard.clear();
  auto other = otherContext();
  auto theirs = fetchAll<RadioStation>(*other).front();
  theirs->setName("from elsewhere");
  theirs->setSortOrder(60);
  ASSERT_TRUE(other->save().ok());
  // This fetch merges the other context's save. The name has no local change, so it takes the new
  // value and is the only attribute notified. The locally changed sort order keeps 50.
  fetchAll<RadioStation>(context());
  EXPECT_EQ(station->name(), "from elsewhere");
  EXPECT_EQ(station->sortOrder(), 50);
  EXPECT_EQ(heard, (std::vector<std::size_t>{RadioStation::Property::name.index()}));
  context().rollback();
  // Rollback drops the local 50 and shows the 60 already merged from the store.
  EXPECT_EQ(station->sortOrder(), 60);

  // Once the token is cancelled, later writes reach no observer.
  token.cancel();
  heard.clear();
  station->setName("quiet");
  EXPECT_TRUE(heard.empty());
}

TEST_F(ModelContextTest, SavesOnOtherThreadsAreAnnouncedOnTheContainersThread) {
  // QCoreApplication keeps references to argc and argv, so they are static to outlive it. An
  // application is made only when the process has none yet.
  static int argc = 1;
  static char name[] = "test_library";
  static char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> application;
  if (QCoreApplication::instance() == nullptr) application = std::make_unique<QCoreApplication>(argc, argv);

  QObject receiver;
  std::vector<QThread*> announcedOn;
  // Since receiver lives on this thread, a signal emitted on the worker is queued, and the lambda
  // runs here when events are processed.
  QObject::connect(container_.get(), &ModelContainer::storeChanged, &receiver,
                   [&] { announcedOn.push_back(QThread::currentThread()); });
  auto background = otherContext();
  std::thread worker([&] {
    background->insert(RadioStation::make(RadioStation::Fields{.name = "from a worker"}));
    EXPECT_TRUE(background->save().ok());
  });
  worker.join();
  // The worker's save has finished, but nothing is delivered until this thread pumps Qt events.
  EXPECT_TRUE(announcedOn.empty());
  EXPECT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return !announcedOn.empty(); }));
  ASSERT_EQ(announcedOn.size(), 1U);
  EXPECT_EQ(announcedOn.front(), QThread::currentThread());
  EXPECT_EQ(fetchAll<RadioStation>(context()).front()->name(), "from a worker");
}

TEST_F(ModelContextTest, ContextGoingAwayLeavesItsRecordsUsable) {
  auto other = otherContext();
  auto station = RadioStation::make(RadioStation::Fields{.name = "kept"});
  other->insert(station);
  ASSERT_TRUE(other->save().ok());
  other.reset();
  // With its context gone, the record detaches but keeps its values and still accepts writes.
  // Nothing saves that write, so the main context still reads "kept" from the store.
  EXPECT_EQ(station->modelContext(), nullptr);
  EXPECT_EQ(station->name(), "kept");
  EXPECT_TRUE(station->playedTracks().empty());
  station->setName("still writable");
  EXPECT_EQ(fetchAll<RadioStation>(context()).front()->name(), "kept");
}

}  // namespace
}  // namespace tovalune
