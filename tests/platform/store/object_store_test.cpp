#include "platform/store/object_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/store/store_connection.h"
#include "platform/store/toy_schema.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tovalune::platform {
namespace {

using test::toySchema;

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

SqliteConnection rawConnection(const std::filesystem::path& path) {
  auto connection = SqliteConnection::open(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(connection.ok());
  return std::move(connection).value();
}

std::string queryText(SqliteConnection& connection, const char* sql) {
  auto statement = connection.prepare(sql);
  EXPECT_TRUE(statement.ok()) << (statement.ok() ? "" : statement.error().message);
  auto row = statement->step();
  EXPECT_TRUE(row.ok() && *row);
  return statement->columnText(0);
}

TEST(ObjectStore, NewFileRecordsItsSchemaVersionInWalMode) {
  tovalune::test::TempDir dir;
  const auto path = dir.file("data/Tovalune/library.sqlite");
  {
    auto store = ObjectStore::openFile(path, toySchema());
    ASSERT_TRUE(store.ok()) << store.error().message;
    EXPECT_FALSE((*store)->isInMemory());
    EXPECT_EQ(std::filesystem::status(path.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
  }
  auto connection = rawConnection(path);
  EXPECT_EQ(queryText(connection, "PRAGMA user_version"), "1");
  EXPECT_EQ(queryText(connection, "SELECT value FROM _store_metadata WHERE key = 'schemaVersion'"), "1.0.0");
  EXPECT_EQ(queryText(connection, "PRAGMA journal_mode"), "wal");

  // A second open of the same file is no migration: it just opens.
  auto again = ObjectStore::openFile(path, toySchema());
  EXPECT_TRUE(again.ok());
}

struct RefusedFile {
  const char* name;
  void (*prepare)(const std::filesystem::path&);
  StoreErrorCode expected;
};

class RefusedFileTest : public testing::TestWithParam<RefusedFile> {};

TEST_P(RefusedFileTest, IsLeftExactlyAsItWas) {
  tovalune::test::TempDir dir;
  const auto path = dir.file("library.sqlite");
  GetParam().prepare(path);
  const std::string before = fileBytes(path);
  ASSERT_FALSE(before.empty());

  auto store = ObjectStore::openFile(path, toySchema());
  ASSERT_FALSE(store.ok());
  EXPECT_EQ(store.error().code, GetParam().expected);
  EXPECT_FALSE(store.error().message.empty());
  EXPECT_EQ(fileBytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    ObjectStore, RefusedFileTest,
    testing::Values(
        RefusedFile{"NewerVersionStep",
                    [](const std::filesystem::path& path) {
                      auto connection = rawConnection(path);
                      ASSERT_TRUE(connection.execute("CREATE TABLE later (x)").ok());
                      ASSERT_TRUE(connection.execute("PRAGMA user_version = 2").ok());
                    },
                    StoreErrorCode::newerSchema},
        RefusedFile{"NewerRecordedVersion",
                    [](const std::filesystem::path& path) {
                      ASSERT_TRUE(ObjectStore::openFile(path, toySchema()).ok());
                      auto connection = rawConnection(path);
                      ASSERT_TRUE(
                          connection.execute("UPDATE _store_metadata SET value = '1.1.0' WHERE key = 'schemaVersion'")
                              .ok());
                    },
                    StoreErrorCode::newerSchema},
        RefusedFile{"ForeignDatabase",
                    [](const std::filesystem::path& path) {
                      auto connection = rawConnection(path);
                      ASSERT_TRUE(connection.execute("CREATE TABLE notes (text)").ok());
                    },
                    StoreErrorCode::notAStore},
        RefusedFile{"NotADatabase",
                    [](const std::filesystem::path& path) {
                      std::ofstream(path) << "just some text that is long enough to not be a database header at all, "
                                             "really, more than one hundred bytes of it so SQLite reads a header.";
                    },
                    StoreErrorCode::notAStore}),
    [](const testing::TestParamInfo<RefusedFile>& info) { return std::string(info.param.name); });

TEST(ObjectStore, InMemoryStoreIsSharedByItsConnectionsAndEndsWithThem) {
  const EntitySchema* owner = nullptr;
  {
    auto store = ObjectStore::openInMemory(toySchema(), "shared-test");
    ASSERT_TRUE(store.ok()) << store.error().message;
    owner = (*store)->schema().entity("Owner");
    auto writer = (*store)->openConnection();
    auto reader = (*store)->openConnection();
    ASSERT_TRUE(writer.ok() && reader.ok());
    {
      auto transaction = writer->beginWrite();
      ASSERT_TRUE(transaction.ok());
      ASSERT_TRUE(writer->insertRow(*owner, "A", std::vector<StoreValue>{std::string("Ann")}).ok());
      ASSERT_TRUE(transaction->commit().ok());
    }
    EXPECT_EQ(*reader->countRows(*owner, std::nullopt), 1);

    auto other = ObjectStore::openInMemory(toySchema(), "other-test");
    ASSERT_TRUE(other.ok());
    auto otherConnection = (*other)->openConnection();
    EXPECT_EQ(*otherConnection->countRows(*(*other)->schema().entity("Owner"), std::nullopt), 0);
  }
  // Every connection is gone, so the database went with them.
  auto fresh = ObjectStore::openInMemory(toySchema(), "shared-test");
  ASSERT_TRUE(fresh.ok());
  auto connection = (*fresh)->openConnection();
  EXPECT_EQ(*connection->countRows(*(*fresh)->schema().entity("Owner"), std::nullopt), 0);
}

TEST(ObjectStore, InMemoryReaderWaitsOutAnotherConnectionsWrite) {
  auto store = ObjectStore::openInMemory(toySchema());
  ASSERT_TRUE(store.ok()) << store.error().message;
  const EntitySchema& owner = *(*store)->schema().entity("Owner");
  auto writer = (*store)->openConnection();
  auto reader = (*store)->openConnection();
  ASSERT_TRUE(writer.ok() && reader.ok());
  // In place of the busy time-out: waits as it would, and tells the test that the
  // reader met the lock. The cap only ends a failing run.
  std::atomic<bool> metLock{false};
  sqlite3_busy_handler(
      reader->sqlite().handle(),
      [](void* flag, int attempts) -> int {
        static_cast<std::atomic<bool>*>(flag)->store(true);
        sqlite3_sleep(1);
        return attempts < 20'000 ? 1 : 0;
      },
      &metLock);

  auto transaction = writer->beginWrite();
  ASSERT_TRUE(transaction.ok());
  ASSERT_TRUE(writer->insertRow(owner, "A", std::vector<StoreValue>{std::string("Ann")}).ok());
  std::optional<StoreResult<std::int64_t>> counted;
  std::thread background([&] { counted.emplace(reader->countRows(owner, std::nullopt)); });
  const bool waited = tovalune::test::waitUntil([&] { return metLock.load(); });
  EXPECT_TRUE(transaction->commit().ok());
  background.join();

  EXPECT_TRUE(waited);
  ASSERT_TRUE(counted.has_value());
  ASSERT_TRUE(counted->ok()) << counted->error().message;
  EXPECT_EQ(**counted, 1);
}

TEST(ObjectStore, RefusesMalformedSchemasAndNames) {
  auto badAttribute = toySchema();
  badAttribute.entities[0].attributes.push_back(AttributeSchema::text("x\"; DROP TABLE Item; --", ""));
  EXPECT_EQ(ObjectStore::openInMemory(badAttribute).error().code, StoreErrorCode::invalidSchema);

  auto missingDefault = toySchema();
  missingDefault.entities[0].attributes.push_back(AttributeSchema{"n", AttributeType::integer, false, {}, {}, {}});
  EXPECT_EQ(ObjectStore::openInMemory(missingDefault).error().code, StoreErrorCode::invalidSchema);

  auto danglingReference = toySchema();
  danglingReference.entities[1].attributes[test::kOwner].destinationEntity = "Nobody";
  EXPECT_EQ(ObjectStore::openInMemory(danglingReference).error().code, StoreErrorCode::invalidSchema);

  EXPECT_FALSE(ObjectStore::openInMemory(toySchema(), "a?mode=rw").ok());
}

}  // namespace
}  // namespace tovalune::platform
