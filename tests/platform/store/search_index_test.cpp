// The search table behind "contains, ignoring case and diacritics": kept in step with
// inserts, updates and deletes, built when a store of the earlier step is opened, and
// never the cause of a different answer.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "platform/store/object_store.h"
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

// A search keeps a copy of the folded texts; a commit by another connection (another
// context, a sync) must reach it, short needles and long ones alike.
TEST(SearchIndex, SeesWhatAnotherConnectionCommitted) {
  tovalune::test::TempDir dir;
  auto store = ObjectStore::openFile(dir.file("library.sqlite"), searchableSchema());
  ASSERT_TRUE(store.ok()) << store.error().message;
  auto reader = (*store)->openConnection();
  auto writer = (*store)->openConnection();
  ASSERT_TRUE(reader.ok() && writer.ok());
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
