#include "platform/store/schema_preparation.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>

#include "platform/store/write_transaction.h"

namespace tovalune::platform {
namespace {

using VersionNumbers = std::array<long long, 3>;

// "major.minor.patch" with decimal numbers.
std::optional<VersionNumbers> parseVersion(std::string_view text) {
  VersionNumbers numbers{};
  for (std::size_t part = 0; part < numbers.size(); ++part) {
    const bool last = part + 1 == numbers.size();
    const std::size_t end = last ? text.size() : text.find('.');
    if (end == std::string_view::npos || end == 0) return std::nullopt;
    const auto [rest, error] = std::from_chars(text.data(), text.data() + end, numbers[part]);
    // from_chars must consume the whole part; it accepts a leading minus, so negatives are refused
    // here.
    if (error != std::errc() || rest != text.data() + end || numbers[part] < 0) return std::nullopt;
    text.remove_prefix(last ? end : end + 1);
  }
  return numbers;
}

StoreError newerSchemaError(std::string_view version) {
  std::string message = "The station library was saved by a newer version of Tovalune";
  if (!version.empty()) message += " (schema " + std::string(version) + ")";
  message += ". Update Tovalune to open it.";
  return StoreError{StoreErrorCode::newerSchema, 0, std::move(message)};
}

StoreError notAStoreError() {
  return StoreError{StoreErrorCode::notAStore, 0,
                    "The file is not a Tovalune station library."};
}

StoreResult<std::optional<std::string>> recordedVersion(SqliteConnection& connection) {
  auto statement = connection.prepare(std::string("SELECT value FROM ") + quotedIdentifier(kMetadataTable) +
                                      " WHERE key = 'schemaVersion'");
  if (!statement) return statement.error();
  auto stepped = statement->step();
  if (!stepped) return stepped.error();
  // No row means the key is absent, which is returned as an empty optional, not as an error.
  if (!*stepped) return std::optional<std::string>{};
  return std::optional<std::string>{statement->columnText(0)};
}

// The recorded version text must be ours or older.
StoreStatus checkRecordedVersion(SqliteConnection& connection, const StoreSchema& schema) {
  auto recorded = recordedVersion(connection);
  // A failed query, for example on a database with no metadata table, reads as a foreign file
  // rather than a SQLite error.
  if (!recorded) return notAStoreError();
  if (!recorded->has_value()) return notAStoreError();
  const auto theirs = parseVersion(**recorded);
  const auto ours = parseVersion(schema.version);
  if (!theirs || !ours) return notAStoreError();
  // std::array compares part by part, so 2.10.0 counts as newer than 2.9.5, where comparing the
  // text would not.
  if (*theirs > *ours) return newerSchemaError(**recorded);
  return {};
}

StoreStatus upgradeSchema(SqliteConnection& connection, const StoreSchema& schema) {
  auto transaction = WriteTransaction::begin(connection);
  if (!transaction) return transaction.error();
  // Another process may have upgraded the store between our check and our lock.
  auto userVersion = connection.queryInteger("PRAGMA user_version");
  if (!userVersion) return userVersion.error();
  // Already at or past this step: the transaction ends without writes, and the store is judged as
  // checkExisting would judge it.
  if (*userVersion >= schema.userVersion) {
    (void)transaction->commit();
    if (*userVersion > schema.userVersion) return newerSchemaError({});
    return checkRecordedVersion(connection, schema);
  }
  // The recorded text is checked before any upgrade statement runs, so a newer or foreign store
  // gets no statements.
  if (auto status = checkRecordedVersion(connection, schema); !status) return status;
  for (const auto& statement : schema.upgradeStatements()) {
    if (auto status = connection.execute(statement); !status) return status;
  }
  // The step number is written only after every upgrade statement has succeeded.
  if (auto status = connection.execute("PRAGMA user_version = " + std::to_string(schema.userVersion)); !status) {
    return status;
  }
  return transaction->commit();
}

StoreStatus checkExisting(SqliteConnection& connection, const StoreSchema& schema, std::int64_t userVersion) {
  if (userVersion > schema.userVersion) return newerSchemaError({});
  if (auto status = checkRecordedVersion(connection, schema); !status) return status;
  // An earlier step of our own: brought up to this one.
  if (userVersion < schema.userVersion) return upgradeSchema(connection, schema);
  return {};
}

StoreStatus createSchema(SqliteConnection& connection, const StoreSchema& schema) {
  auto transaction = WriteTransaction::begin(connection);
  if (!transaction) return transaction.error();
  // Another process may have created the store between our check and our lock.
  auto userVersion = connection.queryInteger("PRAGMA user_version");
  if (!userVersion) return userVersion.error();
  // A nonzero value after locking means another process finished first; the empty transaction is
  // closed and the store is checked like an existing one.
  if (*userVersion != 0) {
    (void)transaction->commit();
    return checkExisting(connection, schema, *userVersion);
  }
  for (const auto& statement : schema.creationStatements()) {
    if (auto status = connection.execute(statement); !status) return status;
  }
  if (auto status = connection.execute(std::string("CREATE TABLE ") + quotedIdentifier(kMetadataTable) +
                                       " (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) STRICT");
      !status) {
    return status;
  }
  // The version text is bound as a parameter, not spliced into the SQL.
  auto insert = connection.prepare(std::string("INSERT INTO ") + quotedIdentifier(kMetadataTable) +
                                   " (key, value) VALUES ('schemaVersion', ?)");
  if (!insert) return insert.error();
  if (auto status = insert->bind(1, schema.version); !status) return status;
  if (auto status = insert->run(); !status) return status;
  // PRAGMA takes no parameters; the number is the schema's own constant.
  if (auto status = connection.execute("PRAGMA user_version = " + std::to_string(schema.userVersion)); !status) {
    return status;
  }
  return transaction->commit();
}

}  // namespace

// Worked: user_version 0 with nothing in sqlite_master is a new file and gets created; 0 with any
// object is a foreign database; nonzero goes to checkExisting.
StoreStatus prepareSchema(SqliteConnection& connection, const StoreSchema& schema) {
  auto userVersion = connection.queryInteger("PRAGMA user_version");
  if (!userVersion) {
    StoreError error = userVersion.error();
    // SQLITE_NOTADB on this first read becomes the store's own "not a station library" message.
    if (error.code == StoreErrorCode::notAStore) return notAStoreError();
    return error;
  }
  if (*userVersion != 0) return checkExisting(connection, schema, *userVersion);
  auto objectCount = connection.queryInteger("SELECT COUNT(*) FROM sqlite_master");
  if (!objectCount) return objectCount.error();
  if (*objectCount > 0) return notAStoreError();
  return createSchema(connection, schema);
}

}  // namespace tovalune::platform
