#pragma once

// The object store: one SQLite database holding the records of a schema, on disk
// (WAL, synchronous=NORMAL) or in memory. Each model context opens its own connection
// with openConnection(); the store keeps one connection of its own open for its whole
// life, which is what keeps an in-memory database alive for the other connections.
//
// Opening checks the recorded schema: a new file gets the schema, version
// (PRAGMA user_version and the recorded text "1.0.0") in one transaction; a file of
// this version opens; a file written by a newer version, or one that is not this
// program's store, is refused with a clear error and left exactly as it was.

#include <QObject>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/store/search_text_journal.h"
#include "platform/store/store_connection.h"
#include "platform/store/store_error.h"
#include "platform/store/store_schema.h"

namespace tovalune::platform {

class ObjectStore final : public QObject {
  Q_OBJECT

 public:
  // A writer holds the lock for one save; five seconds covers a slow disk or a
  // background context's save without failing the main context's.
  static constexpr std::chrono::milliseconds kBusyTimeout{5000};

  // The database file at `path`; its folder is created (owner-only) when missing.
  static StoreResult<std::shared_ptr<ObjectStore>> openFile(const std::filesystem::path& path, StoreSchema schema);
  // An in-memory database that lives as long as this store. Other connections of this
  // store share it. `name` (letters, digits, "-" and "_") is made unique when empty.
  static StoreResult<std::shared_ptr<ObjectStore>> openInMemory(StoreSchema schema, std::string name = {});

  // $XDG_DATA_HOME/Tovalune, or ~/.local/share/Tovalune when XDG_DATA_HOME is unset or
  // not absolute.
  static std::filesystem::path defaultDirectory();

  const StoreSchema& schema() const { return *schema_; }
  std::shared_ptr<const StoreSchema> sharedSchema() const { return schema_; }
  bool isInMemory() const { return !filePath_.has_value(); }
  const std::optional<std::filesystem::path>& filePath() const { return filePath_; }

  // A new connection for one context. May be called from any thread.
  StoreResult<StoreConnection> openConnection() const;

  // Called by a context after it committed a save, from any thread: storeChanged() is
  // emitted on this object's thread (at once when that is the calling thread).
  void noteChanged();

  ~ObjectStore() override;

  // Only open*() can make one.
  class Passkey {
    friend class ObjectStore;
    Passkey() = default;
  };
  struct Location {
    std::string filename;
    int openFlags = 0;
    std::optional<std::filesystem::path> filePath;
  };
  ObjectStore(Passkey, Location location, std::shared_ptr<const StoreSchema> schema, SqliteConnection keepAlive,
              std::shared_ptr<SearchTextJournal> searchTexts);

 Q_SIGNALS:
  // The stored records changed; live queries fetch again.
  void storeChanged();

 private:
  static StoreResult<std::shared_ptr<ObjectStore>> open(Location location, StoreSchema schema);

  Location location_;
  std::optional<std::filesystem::path> filePath_;
  std::shared_ptr<const StoreSchema> schema_;
  SqliteConnection keepAlive_;
  // What every connection of this store wrote to its search tables.
  std::shared_ptr<SearchTextJournal> searchTexts_;
};

}  // namespace tovalune::platform
