#pragma once

// Brings a freshly opened database to the schema, or refuses it without writing.

#include "platform/store/sqlite_connection.h"
#include "platform/store/store_error.h"
#include "platform/store/store_schema.h"

namespace tovalune::platform {

// An empty database gets the schema, PRAGMA user_version and the recorded version text
// in one write transaction. A database of the same version step passes; one of an
// earlier step is upgraded in one write transaction. Anything else (a newer version, a
// database with foreign tables, an unreadable file) is an error and nothing is written.
StoreStatus prepareSchema(SqliteConnection& connection, const StoreSchema& schema);

// The table that records the schema's version text under the key "schemaVersion".
inline constexpr const char* kMetadataTable = "_store_metadata";

}  // namespace tovalune::platform
