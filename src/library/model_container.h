#pragma once

// The container of the station library: the object store with the schema of
// RadioStation and PlayedTrack, its main context, and more contexts on demand. Made once
// at start-up and shared; storeChanged() tells live queries (on the container's thread)
// that some context saved.

#include <QObject>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "library/model_context.h"
#include "platform/store/object_store.h"

namespace tovalune {

struct ModelConfiguration {
  // The database file; none keeps the store in memory for this run only.
  std::optional<std::filesystem::path> storePath;
  // For an in-memory store: the name that other connections use to reach it; unique
  // when empty.
  std::string inMemoryName;
  // The cloud database that mirrors the store ("the private database of <container>");
  // none for a local-only store. Fixed for the run; this system keeps no cloud mirror,
  // so it only records the choice.
  std::optional<std::string> cloudContainerIdentifier;

  static ModelConfiguration onDisk(std::filesystem::path path) { return {std::move(path), {}, std::nullopt}; }
  static ModelConfiguration inMemory(std::string name = {}) { return {std::nullopt, std::move(name), std::nullopt}; }

  bool isStoredInMemoryOnly() const { return !storePath.has_value(); }
};

class ModelContainer final : public QObject {
  Q_OBJECT

 public:
  // Opens or creates the store. Errors: the folder or file cannot be opened, the file is
  // no station library, or it was written by a newer version (then it is left unchanged).
  static StoreResult<std::shared_ptr<ModelContainer>> open(const ModelConfiguration& configuration);

  // $XDG_DATA_HOME/Tovalune/<name>.sqlite
  static std::filesystem::path defaultStorePath(std::string_view name);

  // The context of the main thread.
  ModelContext& mainContext() { return *mainContext_; }
  // A new context with its own connection, for use on one other thread (or for a
  // separate fetch on this one).
  StoreResult<std::unique_ptr<ModelContext>> makeContext();

  platform::ObjectStore& store() { return *store_; }
  const ModelConfiguration& configuration() const { return configuration_; }

  // Only open() can make one.
  class Passkey {
    friend class ModelContainer;
    Passkey() = default;
  };
  ModelContainer(Passkey, ModelConfiguration configuration, std::shared_ptr<platform::ObjectStore> store,
                 std::unique_ptr<ModelContext> mainContext);
  ~ModelContainer() override;

 Q_SIGNALS:
  void storeChanged();

 private:
  ModelConfiguration configuration_;
  std::shared_ptr<platform::ObjectStore> store_;
  std::unique_ptr<ModelContext> mainContext_;
};

}  // namespace tovalune
