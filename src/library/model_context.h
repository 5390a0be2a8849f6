#pragma once

// A workspace over the object store: it fetches records, keeps one object per stored
// row (identity map), and collects inserts, deletions and attribute changes until
// save() writes them in one transaction or rollback() drops them.
//
// A context is used on one thread (the main context on the main thread). A failed save
// keeps every pending change, so a later save can try again. After a save, the store
// announces storeChanged() on the store's thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/model_query.h"
#include "library/persistent_model.h"
#include "platform/store/object_store.h"
#include "platform/store/store_connection.h"
#include "platform/store/store_error.h"

namespace tovalune {

using platform::StoreError;
using platform::StoreResult;
using platform::StoreStatus;

// How a context makes the objects of one entity.
struct ModelType {
  const platform::EntitySchema& (*entitySchema)();
  std::shared_ptr<PersistentModel> (*make)(PersistentIdentifier id);

  template <class Model>
  static ModelType of() {
    return ModelType{&Model::entitySchema, [](PersistentIdentifier id) -> std::shared_ptr<PersistentModel> {
                       return std::make_shared<Model>(PersistentModel::ConstructionKey{}, std::move(id));
                     }};
  }
};

class ModelContext {
 public:
  // `types` must outlive the context (the library's list is static).
  ModelContext(std::shared_ptr<platform::ObjectStore> store, platform::StoreConnection connection,
               std::span<const ModelType> types);
  ~ModelContext();
  ModelContext(const ModelContext&) = delete;
  ModelContext& operator=(const ModelContext&) = delete;

  // Adds a new record (and the new records it references). A record of another
  // context is left alone.
  void insert(const std::shared_ptr<PersistentModel>& model);
  // Marks a record deleted. References to it from records in memory become absent at
  // once (nullify); the store does the same for the rest when the deletion is saved.
  // Deleting a record that was inserted and never saved just takes it out again.
  void deleteModel(const std::shared_ptr<PersistentModel>& model);

  // Writes every pending change in one transaction. On failure nothing is written and
  // everything stays pending.
  StoreStatus save();
  // Drops every pending change: inserted records leave the context, changed and
  // deleted ones get their stored values back (observers are told).
  void rollback();
  bool hasChanges() const;

  template <class Model>
  StoreResult<std::vector<std::shared_ptr<Model>>> fetch(const FetchDescriptor<Model>& descriptor = {});
  // The values of a few attributes of each matching record, in the listed order, read
  // without making objects: for going over many records at once. Pending changes count
  // as in fetch() (the context's objects are read then).
  template <class Model>
  StoreResult<std::vector<std::vector<platform::StoreValue>>> fetchValues(const FetchDescriptor<Model>& descriptor,
                                                                          std::span<const std::size_t> attributes);
  template <class Model>
  StoreResult<std::int64_t> fetchCount(const FetchDescriptor<Model>& descriptor = {});
  // The record with this identifier: the one in memory, or else fetched from the store;
  // null when there is none or it is deleted.
  std::shared_ptr<PersistentModel> model(const PersistentIdentifier& id);
  template <class Model>
  std::shared_ptr<Model> model(const PersistentIdentifier& id);

  platform::ObjectStore& store() { return *store_; }

 private:
  friend class PersistentModel;

  struct Query {
    std::optional<platform::StorePredicate> predicate;
    std::vector<platform::StoreSortDescriptor> sortBy;
    std::optional<std::size_t> limit;
    std::size_t offset = 0;
    bool includePendingChanges = true;
  };
  template <class Model>
  static Query queryFor(const FetchDescriptor<Model>& descriptor);

  StoreResult<std::vector<std::shared_ptr<PersistentModel>>> fetchModels(std::string_view entity, const Query& query);
  StoreResult<std::int64_t> countModels(std::string_view entity, const Query& query);
  StoreResult<std::vector<std::vector<platform::StoreValue>>> fetchModelValues(std::string_view entity,
                                                                               const Query& query,
                                                                               std::span<const std::size_t> attributes);
  const ModelType* typeFor(std::string_view entity) const;
  bool hasPendingChanges(std::string_view entity) const;
  // The object of a fetched row: the registered one (taking in values saved elsewhere
  // where it has no change of its own) or a new one.
  struct Notice {
    std::shared_ptr<PersistentModel> model;
    std::size_t attribute;
  };
  std::shared_ptr<PersistentModel> materialize(const ModelType& type, platform::StoredRow row,
                                               std::vector<Notice>& notices);
  std::shared_ptr<PersistentModel> registered(const PersistentIdentifier& id) const;
  std::vector<std::shared_ptr<PersistentModel>> registeredModels() const;
  // An inserted record that never reached the store leaves the context.
  void removeUnsaved(PersistentModel& model);
  void nullifyReferencesTo(const PersistentIdentifier& id);
  void notePending(PersistentModel& model);
  void forget(const PersistentIdentifier& id);

  std::shared_ptr<platform::ObjectStore> store_;
  platform::StoreConnection connection_;
  std::span<const ModelType> types_;
  std::unordered_map<PersistentIdentifier, std::weak_ptr<PersistentModel>> registered_;
  // Records with something to save (or that had, until it was undone).
  std::unordered_map<const PersistentModel*, std::shared_ptr<PersistentModel>> pending_;
  std::uint64_t nextInsertionOrder_ = 1;
};

template <class Model>
ModelContext::Query ModelContext::queryFor(const FetchDescriptor<Model>& descriptor) {
  Query query;
  if (descriptor.predicate) query.predicate = descriptor.predicate->storePredicate();
  for (const auto& sort : descriptor.sortBy) query.sortBy.push_back({sort.attribute, sort.ascending});
  query.limit = descriptor.fetchLimit;
  query.offset = descriptor.fetchOffset;
  query.includePendingChanges = descriptor.includePendingChanges;
  return query;
}

template <class Model>
StoreResult<std::vector<std::shared_ptr<Model>>> ModelContext::fetch(const FetchDescriptor<Model>& descriptor) {
  auto models = fetchModels(Model::entitySchema().name, queryFor(descriptor));
  if (!models) return models.error();
  std::vector<std::shared_ptr<Model>> typed;
  typed.reserve(models->size());
  for (auto& model : *models) typed.push_back(std::static_pointer_cast<Model>(std::move(model)));
  return typed;
}

template <class Model>
StoreResult<std::vector<std::vector<platform::StoreValue>>> ModelContext::fetchValues(
    const FetchDescriptor<Model>& descriptor, std::span<const std::size_t> attributes) {
  return fetchModelValues(Model::entitySchema().name, queryFor(descriptor), attributes);
}

template <class Model>
StoreResult<std::int64_t> ModelContext::fetchCount(const FetchDescriptor<Model>& descriptor) {
  return countModels(Model::entitySchema().name, queryFor(descriptor));
}

template <class Model>
std::shared_ptr<Model> ModelContext::model(const PersistentIdentifier& id) {
  if (id.entityName != Model::entitySchema().name) return nullptr;
  return std::static_pointer_cast<Model>(model(id));
}

}  // namespace tovalune
