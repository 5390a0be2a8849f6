// The search table behind "contains, ignoring case and diacritics": kept in step with
// inserts, updates and deletes, built when a store of the earlier step is opened, and
// never the cause of a different answer.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "platform/store/object_store.h"
#include "platform/store/search_text_journal.h"
#include "platform/store/store_connection.h"
#include "platform/store/toy_schema.h"
#include "support/temp_dir.h"

namespace tovalune::platform {
namespace {

using test::kLabel;
using test::kNote;

StoreSchema searchableSchema() {
  StoreSchema schema = test::toySchema();
  schema.userVersion = 2;
  schema.entities[1].searchableAttributes = {"label", "note"};
  return schema;
}

std::vector<StoreValue> item(std::string label, std::optional<std::string> note) {
  return {std::move(label), std::int64_t{0}, note ? StoreValue{*note} : StoreValue{}, StoreTextList{}, StoreValue{}};
}

void insert(StoreConnection& connection, const std::string& uuid, std::vector<StoreValue> values) {
  auto transaction = connection.beginWrite();
  ASSERT_TRUE(transaction.ok());
  ASSERT_TRUE(connection.insertRow(*connection.schema().entity("Item"), uuid, values).ok());
  ASSERT_TRUE(transaction->commit().ok());
}

// The uuids of the items whose label or note contains `text`, in uuid order.
std::vector<std::string> found(StoreConnection& connection, const std::string& text) {
  const EntitySchema& entity = *connection.schema().entity("Item");
  RowQuery query;
  query.predicate = StorePredicate::anyOf(
      {StorePredicate::contains(kLabel, text, StorePredicate::TextMatch::ignoringCaseAndDiacritics),
       StorePredicate::contains(kNote, text, StorePredicate::TextMatch::ignoringCaseAndDiacritics)});
  auto rows = connection.fetchRows(entity, query);
  EXPECT_TRUE(rows.ok()) << (rows.ok() ? "" : rows.error().message);
  std::vector<std::string> uuids;
  if (rows.ok()) {
    for (const auto& row : *rows) uuids.push_back(row.uuid);
  }
  std::sort(uuids.begin(), uuids.end());
  return uuids;
}

std::int64_t userVersion(StoreConnection& connection) { return *connection.sqlite().queryInteger("PRAGMA user_version"); }

TEST(SearchIndex, FollowsInsertsUpdatesAndDeletes) {
  auto store = ObjectStore::openInMemory(searchableSchema());
  ASSERT_TRUE(store.ok()) << store.error().message;
  auto connection = (*store)->openConnection();
  ASSERT_TRUE(connection.ok());
  const EntitySchema& entity = *connection->schema().entity("Item");
  insert(*connection, "a", item("Café Müller", std::nullopt));
  insert(*connection, "b", item("Plain", std::string("über CAFE")));
  EXPECT_EQ(found(*connection, "cafe"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(found(*connection, "ue"), std::vector<std::string>{});

  {
    auto transaction = connection->beginWrite();
    ASSERT_TRUE(transaction.ok());
    ASSERT_TRUE(connection->updateRow(entity, "a", item("Tea House", std::nullopt), std::vector<std::size_t>{kLabel}).ok());
    ASSERT_TRUE(connection->deleteRow(entity, "b").ok());
    ASSERT_TRUE(transaction->commit().ok());
  }
  EXPECT_EQ(found(*connection, "cafe"), std::vector<std::string>{});
  EXPECT_EQ(found(*connection, "café"), std::vector<std::string>{});
  EXPECT_EQ(found(*connection, "HOUSE"), std::vector<std::string>{"a"});
  EXPECT_EQ(found(*connection, "ea"), std::vector<std::string>{"a"});
  EXPECT_EQ(*connection->sqlite().queryInteger("SELECT COUNT(*) FROM Item_search"), 1);
}

// A store file and two connections of it: one searches, the other writes.
struct ReaderAndWriter {
  ReaderAndWriter() {
    auto opened = ObjectStore::openFile(dir.file("library.sqlite"), searchableSchema());
    if (!opened.ok()) return;
    store = *opened;
    auto searching = store->openConnection();
    auto writing = store->openConnection();
    if (!searching.ok() || !writing.ok()) return;
    reader.emplace(std::move(*searching));
    writer.emplace(std::move(*writing));
  }
  bool ok() const { return reader && writer; }

  tovalune::test::TempDir dir;
  std::shared_ptr<ObjectStore> store;
  std::optional<StoreConnection> reader;
  std::optional<StoreConnection> writer;
};

// A search keeps a copy of the folded texts; a commit by another connection (another
// context, a sync) must reach it, short needles and long ones alike.
TEST(SearchIndex, SeesWhatAnotherConnectionCommitted) {
  ReaderAndWriter connections;
  ASSERT_TRUE(connections.ok());
  auto& reader = connections.reader;
  auto& writer = connections.writer;
  insert(*writer, "a", item("Plain", std::nullopt));
  for (const char* needle : {"q", "qx", "qxz"}) EXPECT_EQ(found(*reader, needle), std::vector<std::string>{}) << needle;
  insert(*writer, "b", item("Other", std::string("QXZ")));
  for (const char* needle : {"q", "qx", "qxz"}) EXPECT_EQ(found(*reader, needle), std::vector<std::string>{"b"}) << needle;
  {
    auto transaction = writer->beginWrite();
    ASSERT_TRUE(transaction.ok());
    ASSERT_TRUE(writer->deleteRow(*writer->schema().entity("Item"), "b").ok());
    ASSERT_TRUE(transaction->commit().ok());
  }
  for (const char* needle : {"q", "qx", "qxz"}) EXPECT_EQ(found(*reader, needle), std::vector<std::string>{}) << needle;
}

// Counts the times a connection reads a search table's texts whole.
class WholeReads {
 public:
  explicit WholeReads(StoreConnection& connection) : handle_(connection.sqlite().handle()) {
    sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &WholeReads::traced, this);
  }
  ~WholeReads() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
  int count() const { return count_; }

 private:
  static int traced(unsigned, void* self, void*, void* sql) {
    if (std::string_view(static_cast<const char*>(sql)) == "SELECT * FROM \"Item_search_content\"") {
      ++static_cast<WholeReads*>(self)->count_;
    }
    return 0;
  }
  sqlite3* handle_;
  int count_ = 0;
};

void update(StoreConnection& connection, const std::string& uuid, std::vector<StoreValue> values) {
  auto transaction = connection.beginWrite();
  ASSERT_TRUE(transaction.ok());
  ASSERT_TRUE(connection.updateRow(*connection.schema().entity("Item"), uuid, values, std::vector<std::size_t>{kLabel}).ok());
  ASSERT_TRUE(transaction->commit().ok());
}

// The copy of the texts is read once: what another connection of the store writes
// afterwards reaches it through the store, without a second read.
TEST(SearchIndex, WritesOfTheStoresConnectionsNeedNoSecondRead) {
  ReaderAndWriter connections;
  ASSERT_TRUE(connections.ok());
  auto& reader = connections.reader;
  auto& writer = connections.writer;
  insert(*writer, "a", item("Plain", std::nullopt));
  const WholeReads reads(*reader);
  EXPECT_EQ(found(*reader, "zeb"), std::vector<std::string>{});
  EXPECT_EQ(reads.count(), 1);

  insert(*writer, "b", item("Other", std::string("QXZ")));
  update(*writer, "a", item("Zebra", std::nullopt));
  // A write that is rolled back is found nowhere.
  {
    auto transaction = writer->beginWrite();
    ASSERT_TRUE(transaction.ok());
    ASSERT_TRUE(writer->insertRow(*writer->schema().entity("Item"), "c", item("Qat", std::nullopt)).ok());
  }
  for (const char* needle : {"q", "qx", "qxz"}) EXPECT_EQ(found(*reader, needle), std::vector<std::string>{"b"}) << needle;
  for (const char* needle : {"b", "br", "zeb"}) EXPECT_EQ(found(*reader, needle), std::vector<std::string>{"a"}) << needle;
  EXPECT_EQ(found(*reader, "plain"), std::vector<std::string>{});
  EXPECT_EQ(found(*reader, "qat"), std::vector<std::string>{});
  // The reader's own writes likewise.
  insert(*reader, "d", item("Vox", std::nullopt));
  EXPECT_EQ(found(*reader, "vo"), std::vector<std::string>{"d"});
  EXPECT_EQ(reads.count(), 1);
}

// A statement the reader left half-read keeps an older snapshot: a copy of the texts
// read within it would miss what was written since, so none is read until it ends.
TEST(SearchIndex, AHalfReadStatementOfTheReaderHidesNoLaterWrite) {
  ReaderAndWriter connections;
  ASSERT_TRUE(connections.ok());
  auto& reader = connections.reader;
  auto& writer = connections.writer;
  insert(*writer, "a", item("Plain", std::nullopt));
  insert(*writer, "b", item("Plain", std::nullopt));
  auto halfRead = reader->sqlite().prepare("SELECT rowid FROM Item");
  ASSERT_TRUE(halfRead.ok());
  ASSERT_TRUE(*halfRead->step());
  insert(*writer, "c", item("Other", std::string("QXZ")));
  // Within the older snapshot the new item does not exist yet.
  EXPECT_EQ(found(*reader, "qx"), std::vector<std::string>{});
  halfRead->reset();
  insert(*writer, "d", item("Unrelated", std::nullopt));
  EXPECT_EQ(found(*reader, "qx"), std::vector<std::string>{"c"});
}

// Another program writing the file is not in the store's record of writes: the copy is
// read again rather than trusted.
TEST(SearchIndex, AWriteFromOutsideTheStoreIsReadAgain) {
  tovalune::test::TempDir dir;
  const auto path = dir.file("library.sqlite");
  auto store = ObjectStore::openFile(path, searchableSchema());
  auto outside = ObjectStore::openFile(path, searchableSchema());
  ASSERT_TRUE(store.ok() && outside.ok());
  auto reader = (*store)->openConnection();
  auto writer = (*outside)->openConnection();
  ASSERT_TRUE(reader.ok() && writer.ok());
  insert(*writer, "a", item("Plain", std::nullopt));
  const WholeReads reads(*reader);
  EXPECT_EQ(found(*reader, "qx"), std::vector<std::string>{});
  insert(*writer, "b", item("Other", std::string("QXZ")));
  EXPECT_EQ(found(*reader, "qx"), std::vector<std::string>{"b"});
  EXPECT_EQ(reads.count(), 2);
}

TEST(SearchTextJournal, KeepsWhatACopyTakenNowStillMisses) {
  SearchTextJournal journal(16);
  const auto write = journal.beginWrite();
  journal.add("abc");
  // An open write's texts count for a copy read from now on: its commit may come later.
  const auto point = journal.point();
  EXPECT_EQ(point.position, 0U);
  bool complete = false;
  EXPECT_TRUE(journal.contains(point.position, "bc", complete));
  EXPECT_TRUE(complete);
  journal.endWrite(write, true);
  EXPECT_EQ(journal.commits(), 1U);
  EXPECT_EQ(journal.point().position, 4U);
  EXPECT_FALSE(journal.contains(4, "abc", complete));
  EXPECT_TRUE(complete);

  // Past its capacity it drops its older texts; a copy that needed them is told.
  journal.add("defghijklmnop");
  EXPECT_FALSE(journal.holdsFrom(0));
  EXPECT_FALSE(journal.contains(0, "abc", complete));
  EXPECT_FALSE(complete);
  const auto kept = journal.point().position - 8;
  EXPECT_TRUE(journal.holdsFrom(kept));
  EXPECT_TRUE(journal.contains(kept, "mnop", complete));
  EXPECT_TRUE(complete);
}

TEST(SearchIndex, AStoreOfTheEarlierStepIsUpgradedAndANewerOneStillRefused) {
  tovalune::test::TempDir dir;
  const auto path = dir.file("library.sqlite");
  {
    auto old = ObjectStore::openFile(path, test::toySchema());
    ASSERT_TRUE(old.ok()) << old.error().message;
    auto connection = (*old)->openConnection();
    ASSERT_TRUE(connection.ok());
    insert(*connection, "a", item("Ça Ira", std::string("first")));
    insert(*connection, "b", item("Other", std::nullopt));
  }
  {
    auto upgraded = ObjectStore::openFile(path, searchableSchema());
    ASSERT_TRUE(upgraded.ok()) << upgraded.error().message;
    auto connection = (*upgraded)->openConnection();
    ASSERT_TRUE(connection.ok());
    EXPECT_EQ(userVersion(*connection), 2);
    EXPECT_EQ(found(*connection, "ca ira"), std::vector<std::string>{"a"});
    EXPECT_EQ(found(*connection, "firs"), std::vector<std::string>{"a"});
    EXPECT_EQ(*connection->sqlite().queryInteger("SELECT COUNT(*) FROM Item_search"), 2);
  }
  // Opening it again changes nothing; the earlier program refuses it as newer.
  EXPECT_TRUE(ObjectStore::openFile(path, searchableSchema()).ok());
  auto older = ObjectStore::openFile(path, test::toySchema());
  ASSERT_FALSE(older.ok());
  EXPECT_EQ(older.error().code, StoreErrorCode::newerSchema);
}

TEST(SearchIndex, RefusesSearchableAttributesThatAreNotText) {
  StoreSchema schema = searchableSchema();
  schema.entities[1].searchableAttributes = {"count"};
  EXPECT_EQ(ObjectStore::openInMemory(schema).error().code, StoreErrorCode::invalidSchema);
  schema.entities[1].searchableAttributes = {"label", "label"};
  EXPECT_EQ(ObjectStore::openInMemory(schema).error().code, StoreErrorCode::invalidSchema);
}

}  // namespace
}  // namespace tovalune::platform
