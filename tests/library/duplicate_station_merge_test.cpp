/*
 * Tests RadioStation::mergeDuplicates. It groups stations by shared directory uuid or equivalent
 * stream or resolved address, keeps the one that comes first under precedesInMergeOrder, and
 * repoints played tracks to it. It takes over newer learned metadata and directory details,
 * deletes the other copies, saves, and logs a count. The in-memory fixture saves inserted models
 * at once and checks the stored result from a fresh context, while a captured app log tied to a
 * manual main thread records messages. A final on-disk test adds an SQLite trigger that aborts
 * station deletions, to check how a failing save is handled.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "concurrency/manual_main_thread.h"
#include "library/captured_log.h"
#include "library/library_fixture.h"
#include "platform/store/sqlite_connection.h"
#include "support/temp_dir.h"

namespace tovalune {
namespace {

using test::date;

// A uuid, when given, becomes the directory station uuid.
std::shared_ptr<RadioStation> station(std::string name, std::string streamURL, StoreDate createdAt,
                                      std::optional<std::string> uuid = std::nullopt) {
  return RadioStation::make(RadioStation::Fields{.name = std::move(name),
                                                 .streamURLString = std::move(streamURL),
                                                 .createdAt = createdAt,
                                                 .directoryStationUUID = std::move(uuid)});
}

// The entry copies the station's current name, so the name survives a later merge.
std::shared_ptr<PlayedTrack> heardOn(const std::shared_ptr<RadioStation>& station, std::string title) {
  return PlayedTrack::make(
      PlayedTrack::Fields{.displayTitle = std::move(title), .station = station, .stationName = station->name()});
}

class DuplicateMerge : public test::InMemoryLibrary {
 protected:
  // Saving here makes the merge run on stored models with no pending changes. An ASSERT failure
  // inside this void helper returns only from the helper.
  void add(std::initializer_list<std::shared_ptr<PersistentModel>> models) {
    for (const auto& model : models) context().insert(model);
    ASSERT_TRUE(context().save().ok());
  }
  // The stations as stored, seen from a fresh context.
  std::vector<std::string> storedNames() {
    // Sorted so the comparison does not depend on fetch order.
    auto other = otherContext();
    std::vector<std::string> names;
    for (const auto& each : fetchAll<RadioStation>(*other)) names.push_back(each->name());
    std::sort(names.begin(), names.end());
    return names;
  }

  ManualMainThread mainThread_;
  // Declared after mainThread_ so it is constructed after the thread it is given.
  test::CapturedAppLog log_{mainThread_};
};

// Both an empty store and a single station return 0, leave nothing unsaved, and log nothing.
TEST_F(DuplicateMerge, NothingToMergeSavesAndLogsNothing) {
  EXPECT_EQ(RadioStation::mergeDuplicates(context()), 0);
  add({station("Alone", "http://a.example/live", date(2024, 1, 1))});
  EXPECT_EQ(RadioStation::mergeDuplicates(context()), 0);
  EXPECT_FALSE(context().hasChanges());
  EXPECT_TRUE(log_.messages().empty());
}

// Both stations share "uuid-1". The one created on Jan 1 is kept even though it was inserted
// second, keeps its own name and address, and ends up with all three entries.
TEST_F(DuplicateMerge, TheYoungerOfOneDirectoryStationMovesItsHistoryIntoTheOlder) {
  auto older = station("Older", "http://one.example/a", date(2024, 1, 1), "uuid-1");
  auto younger = station("Younger", "http://two.example/b", date(2024, 2, 1), "uuid-1");
  auto first = heardOn(younger, "First");
  auto second = heardOn(younger, "Second");
  auto own = heardOn(older, "Own");
  add({younger, older, first, second, own});

  EXPECT_EQ(RadioStation::mergeDuplicates(context()), 1);
  EXPECT_EQ(storedNames(), std::vector<std::string>{"Older"});
  auto other = otherContext();
  for (const auto& track : fetchAll<PlayedTrack>(*other)) {
    ASSERT_NE(track->station(), nullptr) << track->displayTitle();
    EXPECT_EQ(track->station()->persistentModelID(), older->persistentModelID());
  }
  EXPECT_EQ(older->name(), "Older");
  EXPECT_EQ(older->streamURLString(), "http://one.example/a");
  EXPECT_EQ(first->stationName(), "Younger");  // entries keep their other attributes
  // Success logs one default-type message carrying the count.
  EXPECT_EQ(log_.messages(), std::vector<std::string>{"merged 1 duplicate station(s) after sync"});
  EXPECT_EQ(log_.entries().front().type, platform::LogType::defaultType);
}

TEST_F(DuplicateMerge, EquivalentAddressesMergeWhateverTheirDirectoryIdentifiers) {
  // A, B and C differ only in scheme, a www prefix, host and path case, port 443, a trailing
  // slash, surrounding whitespace or a utm_source query, so they merge despite different uuids. A
  // is oldest and is kept. D has another path and stays.
  add({station("A", "https://www.Radio.example:443/Live/", date(2024, 1, 1), "uuid-a"),
       station("B", " http://radio.example/live\n", date(2024, 1, 2), "uuid-b"),
       station("C", "http://radio.example/live?utm_source=x", date(2024, 1, 3)),
       station("D", "http://radio.example/other", date(2024, 1, 4))});
  EXPECT_EQ(RadioStation::mergeDuplicates(context()), 2);
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"A", "D"}));
}

TEST_F(DuplicateMerge, TheDirectoryResolvedAddressIsAKeyToo) {
  // The copy's address, minus its trailing slash, equals the kept station's resolved address
  // rather than its listed one.
  auto kept = station("Kept", "http://listed.example/stream", date(2024, 1, 1));
  kept->setDirectoryResolvedURLString("http://resolved.example/stream");
  add({kept, station("Copy", "http://resolved.example/stream/", date(2024, 3, 1))});
  EXPECT_EQ(RadioStation::mergeDuplicates(context()), 1);
  EXPECT_EQ(storedNames(), std::vector<std::string>{"Kept"});
}

TEST_F(DuplicateMerge, TiesOnCreationTimeAreBrokenByAddressNameAndIdentifier) {
  const StoreDate same = date(2024, 5, 1);
  // Same creation time, and the addresses differ only in host case, so they are duplicates and the
  // raw address decides.
  add({station("Z", "http://b.example/live", same), station("Y", "http://B.example/live", same)});
  // "http://B..." sorts before "http://b...": byte order.
  EXPECT_EQ(RadioStation::mergeDuplicates(context()), 1);
  EXPECT_EQ(storedNames(), std::vector<std::string>{"Y"});

  // The addresses are identical here, so the name decides: "Alpha" precedes "Beta".
  add({station("Beta", "http://c.example/live", same), station("Alpha", "http://c.example/live", same)});
  EXPECT_EQ(RadioStation::mergeDuplicates(context()), 1);
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"Alpha", "Y"}));
}

// The stations are equal in every compared field, so the smaller persistent model identifier wins
// in both insertion orders.
TEST_F(DuplicateMerge, ExactTiesKeepTheSmallerIdentifierWhateverTheFetchOrder) {
  for (const bool smallerFirst : {true, false}) {
    SCOPED_TRACE(smallerFirst);
    auto a = station("Same", "http://tie.example/live", date(2024, 5, 1));
    auto b = station("Same", "http://tie.example/live", date(2024, 5, 1));
    const auto& smaller = a->persistentModelID() < b->persistentModelID() ? a : b;
    const auto& larger = smaller == a ? b : a;
    add({smallerFirst ? smaller : larger});
    add({smallerFirst ? larger : smaller});
    EXPECT_TRUE(RadioStation::precedesInMergeOrder(*smaller, *larger));
    EXPECT_FALSE(RadioStation::precedesInMergeOrder(*larger, *smaller));
    EXPECT_EQ(RadioStation::mergeDuplicates(context()), 1);
    EXPECT_FALSE(smaller->isDeleted());
    EXPECT_TRUE(larger->isDeleted());
    // Removing the survivor empties the store for the next iteration.
    context().deleteModel(smaller);
    ASSERT_TRUE(context().save().ok());
  }
}

TEST_F(DuplicateMerge, CanonicallyEqualTextsCompareEqual) {
  // The precomposed é and the e followed by a combining accent are canonically equivalent forms.
  auto precomposed = station("B", "http://x.example/caf\u00e9", date(2024, 1, 1));
  auto decomposed = station("A", "http://x.example/cafe\u0301", date(2024, 1, 1));
  // Equal addresses after normalisation, so the name decides.
  EXPECT_TRUE(RadioStation::precedesInMergeOrder(*decomposed, *precomposed));
  EXPECT_FALSE(RadioStation::precedesInMergeOrder(*precomposed, *decomposed));
}

// The newer copy observed its metadata on Apr 1, after the kept station's Mar 1. Its whole
// metadata group replaces the kept one, clearing the title and dispute values it lacks.
TEST_F(DuplicateMerge, NewerLearnedMetadataIsTakenOverAbsentValuesIncluded) {
  auto kept = station("Kept", "http://m.example/live", date(2024, 1, 1));
  kept->setMetadataSource(StationMetadataSource::icy);
  kept->setPublishesTrackTitles(true);
  kept->setMetadataDisputes(4);
  kept->setMetadataObservedAt(date(2024, 3, 1));
  auto newer = station("Newer", "http://m.example/live", date(2024, 2, 1));
  newer->setMetadataSource(StationMetadataSource::none);
  newer->setMetadataObservedAt(date(2024, 4, 1));
  add({kept, newer});
  EXPECT_EQ(RadioStation::mergeDuplicates(context()), 1);
  EXPECT_EQ(kept->metadataSourceRawValue(), "none");
  EXPECT_EQ(kept->publishesTrackTitles(), std::nullopt);
  EXPECT_EQ(kept->metadataDisputes(), std::nullopt);
  EXPECT_EQ(kept->metadataObservedAt(), date(2024, 4, 1));

  // An observation time equal to the kept one (Apr 1) takes nothing over, so the newer time must
  // be strictly later.
  auto same = station("Same time", "http://m.example/live", date(2024, 2, 1));
  same->setMetadataSource(StationMetadataSource::timed);
  same->setMetadataObservedAt(date(2024, 4, 1));
  add({same});
  EXPECT_EQ(RadioStation::mergeDuplicates(context()), 1);
  EXPECT_EQ(kept->metadataSourceRawValue(), "none");
}

// The refresh on Apr 1 is newer than the details applied on Mar 1, so the whole directory group is
// replaced. This even clears the uuid and tags, while the station's own name stays.
TEST_F(DuplicateMerge, NewerDirectoryDetailsAreTakenOverWhole) {
  auto kept = station("Kept", "http://d.example/live", date(2024, 1, 1), "uuid-d");
  kept->applyDirectoryDetails(test::directoryRecord("uuid-d", "Old name", "http://d.example/live",
                                                    "http://d.example/live"),
                              date(2024, 3, 1));
  auto refreshed = station("Refreshed", "http://d.example/live", date(2024, 2, 1));
  refreshed->setDirectoryName("New name");
  refreshed->setDirectoryBitrate(320);
  refreshed->setDirectoryRefreshedAt(date(2024, 4, 1));
  add({kept, refreshed});
  EXPECT_EQ(RadioStation::mergeDuplicates(context()), 1);
  EXPECT_EQ(kept->directoryName(), "New name");
  EXPECT_EQ(kept->directoryBitrate(), 320);
  // Everything else the newer duplicate lacks is absent now.
  EXPECT_EQ(kept->directoryStationUUID(), std::nullopt);
  EXPECT_EQ(kept->directoryTagsString(), std::nullopt);
  EXPECT_EQ(kept->directoryLastCheckAt(), std::nullopt);
  EXPECT_EQ(kept->directoryRefreshedAt(), date(2024, 4, 1));
  EXPECT_EQ(kept->name(), "Kept");

  // A refresh on Jan 1 is older than the kept Apr 1, so it is ignored.
  auto stale = station("Stale", "http://d.example/live", date(2024, 2, 1));
  stale->setDirectoryName("Stale name");
  stale->setDirectoryRefreshedAt(date(2024, 1, 1));
  add({stale});
  EXPECT_EQ(RadioStation::mergeDuplicates(context()), 1);
  EXPECT_EQ(kept->directoryName(), "New name");
}

TEST_F(DuplicateMerge, AThirdCopyMergesOnlyWhenItMatchesTheKeptStationAsItIsThen) {
  // A and B share a uuid, and C matches only B's address. Without B's resolved address, C never
  // matches A, so the count is 1. With it, B's Jun 1 directory details pass to A when B merges,
  // and C then matches A's resolved address, so the count is 2.
  for (const bool middleBringsTheAddress : {false, true}) {
    SCOPED_TRACE(middleBringsTheAddress);
    auto a = station("A", "http://a.example/live", date(2024, 1, 1), "uuid-shared");
    auto b = station("B", "http://b.example/live", date(2024, 1, 2), "uuid-shared");
    auto c = station("C", "http://b.example/live/", date(2024, 1, 3));
    if (middleBringsTheAddress) {
      b->setDirectoryResolvedURLString("http://b.example/live");
      b->setDirectoryStationUUID("uuid-shared");
      b->setDirectoryRefreshedAt(date(2024, 6, 1));
    }
    add({a, b, c});
    EXPECT_EQ(RadioStation::mergeDuplicates(context()), middleBringsTheAddress ? 2 : 1);
    EXPECT_TRUE(b->isDeleted());
    EXPECT_EQ(c->isDeleted(), middleBringsTheAddress);
    // Clearing all stations resets the store before the next iteration.
    for (const auto& each : fetchAll<RadioStation>(context())) context().deleteModel(each);
    ASSERT_TRUE(context().save().ok());
  }
}

// A save that really fails: the store refuses deletions of stations.
TEST(DuplicateMergeOnDisk, AFailingSaveRollsBackLogsAndReturnsZero) {
  ManualMainThread mainThread;
  test::CapturedAppLog log(mainThread);
  test::TempDir dir;
  const auto path = dir.file("library.sqlite");
  auto opened = ModelContainer::open(ModelConfiguration::onDisk(path));
  ASSERT_TRUE(opened.ok());
  ModelContext& context = (*opened)->mainContext();
  auto older = station("Older", "http://f.example/live", date(2024, 1, 1));
  auto younger = station("Younger", "http://f.example/live", date(2024, 2, 1));
  younger->setMetadataObservedAt(date(2024, 5, 1));
  auto track = heardOn(younger, "Song");
  context.insert(track);
  context.insert(older);
  ASSERT_TRUE(context.save().ok());
  {
    // Scoped so the connection object is destroyed before the merge runs. The trigger aborts any
    // delete from the RadioStation table.
    auto connection = platform::SqliteConnection::open(path.string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(connection.ok());
    ASSERT_TRUE(connection
                    ->execute("CREATE TRIGGER refuse BEFORE DELETE ON RadioStation "
                              "BEGIN SELECT RAISE(ABORT, 'deletion refused'); END")
                    .ok());
  }

  // The merge's save fails on the refused deletion. It returns 0 and leaves no pending changes.
  // The younger station and its track link are restored, and the older station lacks the May
  // observation it would have taken over. Both stations stay stored, and one error is logged under
  // "general" with the prefix and the store's message.
  EXPECT_EQ(RadioStation::mergeDuplicates(context), 0);
  EXPECT_FALSE(context.hasChanges());
  EXPECT_FALSE(younger->isDeleted());
  EXPECT_EQ(track->station(), younger);
  EXPECT_EQ(older->metadataObservedAt(), std::nullopt);
  auto stations = context.fetchCount<RadioStation>();
  ASSERT_TRUE(stations.ok());
  EXPECT_EQ(*stations, 2);
  const auto entries = log.entries();
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0].type, platform::LogType::error);
  EXPECT_EQ(entries[0].category, "general");
  EXPECT_EQ(entries[0].message.rfind("could not merge duplicate stations: ", 0), 0U) << entries[0].message;
  EXPECT_NE(entries[0].message.find("deletion refused"), std::string::npos);
}

}  // namespace
}  // namespace tovalune
