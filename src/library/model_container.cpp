/*
 * Opens the library's object store, either from a file or in memory, with the library schema,
 * wraps one connection in the main context, and forwards the store's change signal as the
 * container's own storeChanged. open() is the only way to build a container, and each failing step
 * returns the store's error. makeContext() gives further contexts on new connections to the same
 * store.
 */
#include "library/model_container.h"

#include "library/model_schema.h"

namespace tovalune {

ModelContainer::ModelContainer(Passkey, ModelConfiguration configuration, std::shared_ptr<platform::ObjectStore> store,
                               std::unique_ptr<ModelContext> mainContext)
    : configuration_(std::move(configuration)), store_(std::move(store)), mainContext_(std::move(mainContext)) {
  // A signal-to-signal connection: each storeChanged from the store is emitted again by the
  // container.
  connect(store_.get(), &platform::ObjectStore::storeChanged, this, &ModelContainer::storeChanged);
}

ModelContainer::~ModelContainer() = default;

StoreResult<std::shared_ptr<ModelContainer>> ModelContainer::open(const ModelConfiguration& configuration) {
  auto store = configuration.storePath
                   ? platform::ObjectStore::openFile(*configuration.storePath, librarySchema())
                   : platform::ObjectStore::openInMemory(librarySchema(), configuration.inMemoryName);
  // Each error returns before any context exists, so a failed open() leaves nothing half-built.
  if (!store) return store.error();
  auto connection = (*store)->openConnection();
  if (!connection) return connection.error();
  auto mainContext = std::make_unique<ModelContext>(*store, std::move(*connection), libraryModelTypes());
  return std::make_shared<ModelContainer>(Passkey(), configuration, std::move(*store), std::move(mainContext));
}

std::filesystem::path ModelContainer::defaultStorePath(std::string_view name) {
  // Example: name "Library" gives the store's default directory joined with "Library.sqlite".
  return platform::ObjectStore::defaultDirectory() / (std::string(name) + ".sqlite");
}

StoreResult<std::unique_ptr<ModelContext>> ModelContainer::makeContext() {
  auto connection = store_->openConnection();
  if (!connection) return connection.error();
  return std::make_unique<ModelContext>(store_, std::move(*connection), libraryModelTypes());
}

}  // namespace tovalune
