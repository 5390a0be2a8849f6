/*
 * Opens a SQLite-backed store either from a file path or as a named in-memory database shared
 * through the memdb VFS. Both paths build a Location and go through open(), which validates the
 * schema, opens a first connection, prepares the schema, and only then switches a file to WAL.
 * That first connection stays open inside the store; openConnection() opens further ones from the
 * same Location, each with its own SearchTextPresence over the store's shared journal.
 * noteChanged() turns a commit on any thread into the storeChanged() signal on the store's thread.
 */
#include "platform/store/object_store.h"

#include <sqlite3.h>

#include <QMetaObject>

#include <cstdlib>
#include <system_error>

#include "platform/files/private_folders.h"
#include "platform/store/connection_setup.h"
#include "platform/store/persistent_identifier.h"
#include "platform/store/schema_preparation.h"

namespace tovalune::platform {
namespace {

// Only ASCII letters, digits, "-" and "_" pass, so the name cannot add URI characters such as "?",
// "&" or "#" to the filename built from it; "my store" fails because of the space.
bool isValidMemoryName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

StoreError folderError(const std::filesystem::path& folder, const std::error_code& error) {
  return StoreError{StoreErrorCode::openFailed, 0,
                    "The folder " + folder.string() + " could not be created: " + error.message() + "."};
}

// Creates the store's folder; folders made here, the data folder above it included, are
// readable by their owner only, since the store holds the listener's history.
StoreStatus ensureFolder(const std::filesystem::path& folder) {
  std::error_code error;
  // An error in is_directory reads as "not a folder" and falls through to exists() and creation,
  // which report the real failure.
  if (std::filesystem::is_directory(folder, error)) return {};
  if (std::filesystem::exists(folder, error)) {
    return StoreError{StoreErrorCode::openFailed, 0, "The path " + folder.string() + " is not a folder."};
  }
  // createPrivateFolders reports failure as a non-zero error_code.
  if (const std::error_code made = createPrivateFolders(folder)) return folderError(folder, made);
  return {};
}

}  // namespace

ObjectStore::ObjectStore(Passkey, Location location, std::shared_ptr<const StoreSchema> schema,
                         SqliteConnection keepAlive, std::shared_ptr<SearchTextJournal> searchTexts)
    : location_(std::move(location)),
      filePath_(location_.filePath),
      schema_(std::move(schema)),
      keepAlive_(std::move(keepAlive)),
      searchTexts_(std::move(searchTexts)) {}

ObjectStore::~ObjectStore() = default;

std::filesystem::path ObjectStore::defaultDirectory() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  // A relative XDG_DATA_HOME is ignored: with XDG_DATA_HOME="data" and HOME=/home/u the result is
  // /home/u/.local/share/Tovalune.
  if (dataHome != nullptr && std::filesystem::path(dataHome).is_absolute()) {
    base = dataHome;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home != nullptr ? home : "") / ".local" / "share";
  }
  return base / "Tovalune";
}

StoreResult<std::shared_ptr<ObjectStore>> ObjectStore::openFile(const std::filesystem::path& path,
                                                                StoreSchema schema) {
  std::error_code error;
  // An absolute path never starts with "file:", so SQLite cannot read it as a URI.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // An empty path is refused even though absolute() would turn it into the current folder.
  if (error || path.empty()) {
    return StoreError{StoreErrorCode::openFailed, 0, "The store path " + path.string() + " is not usable."};
  }
  if (auto status = ensureFolder(absolute.parent_path()); !status) return status.error();
  Location location{absolute.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, absolute};
  return open(std::move(location), std::move(schema));
}

StoreResult<std::shared_ptr<ObjectStore>> ObjectStore::openInMemory(StoreSchema schema, std::string name) {
  // A generated name is still checked below, like a given one.
  if (name.empty()) name = "store-" + makeUuidString();
  if (!isValidMemoryName(name)) {
    return StoreError{StoreErrorCode::openFailed, 0, "The in-memory store name is not valid."};
  }
  // The memdb VFS shares a database whose name starts with "/" among the connections of
  // this process and locks it like a file, so a context that meets another's write waits
  // out the busy time-out. A shared-cache database would fail it at once (SQLITE_LOCKED).
  Location location{"file:/tovalune-" + name + "?vfs=memdb",
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, std::nullopt};
  return open(std::move(location), std::move(schema));
}

StoreResult<std::shared_ptr<ObjectStore>> ObjectStore::open(Location location, StoreSchema schema) {
  // An invalid schema is refused before any connection is opened.
  if (auto status = schema.validate(); !status) return status.error();
  auto connection = SqliteConnection::open(location.filename, location.openFlags);
  if (!connection) return connection.error();
  const bool isFile = location.filePath.has_value();
  // One journal for the whole store: this first connection and every later one build their
  // SearchTextPresence over it.
  auto journal = std::make_shared<SearchTextJournal>();
  // Only connection settings here: the file stays untouched until its version is known.
  auto searchTexts = std::make_shared<SearchTextPresence>(journal);
  // Passes false so that even synchronous=NORMAL is not set until prepareSchema has accepted the
  // file's version.
  if (auto status = configureConnection(*connection, kBusyTimeout, false, searchTexts); !status) return status.error();
  if (auto status = prepareSchema(*connection, schema); !status) return status.error();
  if (isFile) {
    // Changing the journal mode writes to the file, so it comes after the version check; WAL is
    // then kept in the file for every later connection.
    if (auto status = connection->execute("PRAGMA journal_mode = WAL"); !status) return status.error();
    if (auto status = connection->execute("PRAGMA synchronous = NORMAL"); !status) return status.error();
  }
  auto shared = std::make_shared<const StoreSchema>(std::move(schema));
  return std::make_shared<ObjectStore>(Passkey(), std::move(location), std::move(shared), std::move(*connection),
                                       std::move(journal));
}

StoreResult<StoreConnection> ObjectStore::openConnection() const {
  auto connection = SqliteConnection::open(location_.filename, location_.openFlags);
  if (!connection) return connection.error();
  auto searchTexts = std::make_shared<SearchTextPresence>(searchTexts_);
  // A file connection gets synchronous=NORMAL because that setting is per connection, while WAL is
  // already recorded in the file.
  if (auto status = configureConnection(*connection, kBusyTimeout, !isInMemory(), searchTexts); !status) {
    return status.error();
  }
  return StoreConnection(std::move(*connection), schema_, std::move(searchTexts), searchTexts_);
}

void ObjectStore::noteChanged() {
  // With `this` as the context object the lambda runs on the store's thread, directly when the
  // caller is on that thread and queued otherwise.
  QMetaObject::invokeMethod(this, [this] { Q_EMIT storeChanged(); }, Qt::AutoConnection);
}

}  // namespace tovalune::platform
