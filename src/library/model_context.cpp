/*
 * A unit of work over one store connection. Records that are fetched or inserted are registered by
 * identifier through weak pointers, and those with unsaved work are held strongly in pending_
 * until save() or rollback(). save() writes inserts, then updates, then deletes in one write
 * transaction, and only after the commit does it update states and snapshots and notify the store.
 * Fetches go through materialize(), which merges values saved by other contexts into records
 * already registered, and they can fold this context's pending changes into the results. Attribute
 * notices are collected and sent only after the context's maps are consistent again.
 */
#include "library/model_context.h"

#include <algorithm>

namespace tovalune {
namespace {

using platform::compareStoreValues;

// Ties in every sort: stored rows in rowid order (as the store sorts them), then
// unsaved records in the order they were inserted.
bool precedesInStoreOrder(std::int64_t rowIdA, std::uint64_t insertedA, std::int64_t rowIdB, std::uint64_t insertedB) {
  // An insertion order of zero marks a saved record (save() and removeUnsaved() reset it to zero).
  // Saved records come first by rowid, then unsaved ones by insertion order. Example: saved rowids
  // 7 and 3 with unsaved orders 5 and 2 sort as 3, 7, then 2, 5.
  const bool savedA = insertedA == 0;
  const bool savedB = insertedB == 0;
  if (savedA != savedB) return savedA;
  return savedA ? rowIdA < rowIdB : insertedA < insertedB;
}

}  // namespace

ModelContext::ModelContext(std::shared_ptr<platform::ObjectStore> store, platform::StoreConnection connection,
                           std::span<const ModelType> types)
    : store_(std::move(store)), connection_(std::move(connection)), types_(types) {}

ModelContext::~ModelContext() {
  // Records can outlive the context through their own shared pointers; this clears their back
  // pointer and marks them detached, except for records that are removed.
  for (auto& [id, weak] : registered_) {
    if (auto model = weak.lock()) {
      model->context_ = nullptr;
      if (model->state_ != PersistentModel::State::removed) model->state_ = PersistentModel::State::detached;
    }
  }
}

const ModelType* ModelContext::typeFor(std::string_view entity) const {
  // A linear search by entity name; null for an unknown entity, which the public calls turn into
  // an invalidSchema error, an ignored call or a null result.
  for (const auto& type : types_) {
    if (type.entitySchema().name == entity) return &type;
  }
  return nullptr;
}

std::shared_ptr<PersistentModel> ModelContext::registered(const PersistentIdentifier& id) const {
  const auto found = registered_.find(id);
  // An entry whose record has been released gives null, the same as an unknown identifier.
  return found == registered_.end() ? nullptr : found->second.lock();
}

std::vector<std::shared_ptr<PersistentModel>> ModelContext::registeredModels() const {
  std::vector<std::shared_ptr<PersistentModel>> models;
  models.reserve(registered_.size());
  for (const auto& [id, weak] : registered_) {
    // Expired entries are skipped but stay in the map; forget() erases them.
    if (auto model = weak.lock()) models.push_back(std::move(model));
  }
  return models;
}

void ModelContext::forget(const PersistentIdentifier& id) {
  const auto found = registered_.find(id);
  // Only an expired entry is erased, so a record that is still alive stays registered.
  if (found != registered_.end() && found->second.expired()) registered_.erase(found);
}

void ModelContext::notePending(PersistentModel& model) {
  // try_emplace keeps an existing entry; shared_from_this needs the record to be owned by a
  // shared_ptr already.
  pending_.try_emplace(&model, model.shared_from_this());
}

void ModelContext::insert(const std::shared_ptr<PersistentModel>& model) {
  // Ignored for null or for an entity this context does not know.
  if (!model || typeFor(model->entity_->name) == nullptr) return;
  // Only detached or removed records can be inserted, so inserting a record twice does nothing the
  // second time.
  if (model->state_ != PersistentModel::State::detached && model->state_ != PersistentModel::State::removed) return;
  model->context_ = this;
  model->state_ = PersistentModel::State::inserted;
  model->insertionOrder_ = nextInsertionOrder_++;
  registered_[model->id_] = model;
  pending_[model.get()] = model;
  // New records it points to come along, as the caller would expect.
  for (std::size_t i = 0; i < model->referenceCache_.size(); ++i) {
    const auto& target = model->referenceCache_[i];
    if (target && target->state_ == PersistentModel::State::detached &&
        model->values_[i] == platform::StoreValue{target->id_.uuid}) {
      insert(target);
    }
  }
}

void ModelContext::removeUnsaved(PersistentModel& model) {
  // Does not touch pending_; deleteModel() erases the entry first, and rollback() has already
  // moved the map out.
  registered_.erase(model.id_);
  model.context_ = nullptr;
  model.state_ = PersistentModel::State::detached;
  model.insertionOrder_ = 0;
}

void ModelContext::deleteModel(const std::shared_ptr<PersistentModel>& model) {
  if (!model || model->context_ != this) return;
  // An unsaved insert is simply forgotten. A saved record is marked deleted and kept pending so
  // that save() deletes its row. Any other state returns before references are touched.
  switch (model->state_) {
    case PersistentModel::State::inserted:
      pending_.erase(model.get());
      removeUnsaved(*model);
      break;
    case PersistentModel::State::persisted:
      model->state_ = PersistentModel::State::deleted;
      pending_[model.get()] = model;
      break;
    default:
      return;
  }
  // Clears matching references in the other registered records, so none of them still points at
  // the deleted record in memory.
  nullifyReferencesTo(model->id_);
}

void ModelContext::nullifyReferencesTo(const PersistentIdentifier& id) {
  const platform::StoreValue target{id.uuid};
  for (const auto& model : registeredModels()) {
    // Deleted records keep their references as they are.
    if (model->isDeleted()) continue;
    const auto& attributes = model->entity_->attributes;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      if (attributes[i].type == platform::AttributeType::reference && attributes[i].destinationEntity == id.entityName &&
          model->values_[i] == target) {
        model->setValue(i, platform::StoreValue{});
      }
    }
  }
}

bool ModelContext::hasChanges() const {
  // Each pending record's own hasChanges() decides, so a pending record whose values equal its
  // snapshot does not count.
  return std::any_of(pending_.begin(), pending_.end(), [](const auto& entry) { return entry.second->hasChanges(); });
}

bool ModelContext::hasPendingChanges(std::string_view entity) const {
  return std::any_of(pending_.begin(), pending_.end(), [&](const auto& entry) {
    return entry.second->entity_->name == entity && entry.second->hasChanges();
  });
}

StoreStatus ModelContext::save() {
  std::vector<std::shared_ptr<PersistentModel>> inserts;
  std::vector<std::pair<std::shared_ptr<PersistentModel>, std::vector<std::size_t>>> updates;
  std::vector<std::shared_ptr<PersistentModel>> deletes;
  // Splits pending records into three lists by state; a persisted record with no changed attribute
  // is left out.
  for (const auto& [key, model] : pending_) {
    switch (model->state_) {
      case PersistentModel::State::inserted:
        inserts.push_back(model);
        break;
      case PersistentModel::State::persisted:
        if (auto changed = model->changedAttributes(); !changed.empty()) updates.emplace_back(model, std::move(changed));
        break;
      case PersistentModel::State::deleted:
        deletes.push_back(model);
        break;
      default:
        break;
    }
  }
  // Nothing to write: pending_ is cleared and the store is not notified.
  if (inserts.empty() && updates.empty() && deletes.empty()) {
    pending_.clear();
    return {};
  }
  // pending_ is keyed by pointer, so its order is arbitrary; sorting by insertionOrder_ makes the
  // new rowids follow insertion order.
  std::sort(inserts.begin(), inserts.end(),
            [](const auto& a, const auto& b) { return a->insertionOrder_ < b->insertionOrder_; });

  std::vector<std::int64_t> rowIds;
  {
    auto transaction = connection_.beginWrite();
    // Every early return in this block leaves without committing, and before any record in memory
    // has been changed, so after a failed save the records stay pending as they were.
    if (!transaction) return transaction.error();
    for (const auto& model : inserts) {
      auto rowId = connection_.insertRow(*model->entity_, model->id_.uuid, model->values_);
      if (!rowId) return rowId.error();
      rowIds.push_back(*rowId);
    }
    for (const auto& [model, changed] : updates) {
      if (auto status = connection_.updateRow(*model->entity_, model->id_.uuid, model->values_, changed); !status) {
        return status;
      }
    }
    for (const auto& model : deletes) {
      if (auto status = connection_.deleteRow(*model->entity_, model->id_.uuid); !status) return status;
    }
    if (auto status = transaction->commit(); !status) return status;
  }

  // Runs only after the commit. rowIds is parallel to inserts, so index i pairs each record with
  // the rowid it was given.
  for (std::size_t i = 0; i < inserts.size(); ++i) {
    auto& model = *inserts[i];
    model.state_ = PersistentModel::State::persisted;
    model.snapshot_ = model.values_;
    model.rowId_ = rowIds[i];
    model.insertionOrder_ = 0;
  }
  // With the snapshot equal to the values, changedAttributes() becomes empty and the record no
  // longer counts as changed.
  for (auto& [model, changed] : updates) model->snapshot_ = model->values_;
  for (const auto& model : deletes) {
    // A deleted record becomes removed and leaves the registry, so a later insert() may register
    // it again.
    model->state_ = PersistentModel::State::removed;
    model->context_ = nullptr;
    registered_.erase(model->id_);
  }
  pending_.clear();
  // The store has set the references to deleted rows to NULL; records in memory that
  // still hold one (fetched after the deletion) now say the same. They already read it
  // as absent, so nobody is told.
  if (!deletes.empty()) {
    for (const auto& model : registeredModels()) {
      const auto& attributes = model->entity_->attributes;
      for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i].type != platform::AttributeType::reference) continue;
        for (const auto& deleted : deletes) {
          const platform::StoreValue uuid{deleted->id_.uuid};
          if (attributes[i].destinationEntity != deleted->id_.entityName) continue;
          // Both the snapshot and the value are cleared, so this adjustment does not show up as a
          // local change.
          if (model->snapshot_[i] == uuid) model->snapshot_[i] = platform::StoreValue{};
          if (model->values_[i] == uuid) model->values_[i] = platform::StoreValue{};
        }
      }
    }
  }
  // Reported only once all in-memory state matches the store.
  store_->noteChanged();
  return {};
}

void ModelContext::rollback() {
  // Moved out first so that the notify callbacks, which run last, see an empty pending_; clear()
  // gives the moved-from map a defined empty state.
  auto pending = std::move(pending_);
  pending_.clear();
  std::vector<Notice> notices;
  for (const auto& [key, model] : pending) {
    switch (model->state_) {
      case PersistentModel::State::inserted:
        removeUnsaved(*model);
        break;
      case PersistentModel::State::persisted:
      case PersistentModel::State::deleted:
        // Each changed attribute goes back to its snapshot and its cached reference is dropped, so
        // a later read resolves it again; a deleted record becomes persisted again.
        for (const std::size_t attribute : model->changedAttributes()) {
          model->values_[attribute] = model->snapshot_[attribute];
          model->referenceCache_[attribute].reset();
          notices.push_back({model, attribute});
        }
        model->state_ = PersistentModel::State::persisted;
        break;
      default:
        break;
    }
  }
  // Notices are sent only after every record has been restored.
  for (const auto& notice : notices) notice.model->notify(notice.attribute);
}

std::shared_ptr<PersistentModel> ModelContext::materialize(const ModelType& type, platform::StoredRow row,
                                                           std::vector<Notice>& notices) {
  PersistentIdentifier id{type.entitySchema().name, std::move(row.uuid)};
  // A registered record keeps its identity: the same object is returned, so every holder sees one
  // instance.
  if (auto model = registered(id)) {
    model->rowId_ = row.rowId;
    // Inserted or detached records are returned without any merge.
    if (model->state_ == PersistentModel::State::persisted || model->state_ == PersistentModel::State::deleted) {
      // Values saved by another context: taken in where this one has no change of its own.
      for (std::size_t i = 0; i < row.values.size() && i < model->values_.size(); ++i) {
        // Attributes the store did not change are skipped. A value this context has not edited
        // takes the stored value and is noticed. Either way the snapshot becomes the stored value.
        // Example: snapshot 1, local 2, stored 3 keeps local 2 and sets the snapshot to 3.
        if (row.values[i] == model->snapshot_[i]) continue;
        if (model->values_[i] == model->snapshot_[i]) {
          model->values_[i] = row.values[i];
          model->referenceCache_[i].reset();
          notices.push_back({model, i});
        }
        model->snapshot_[i] = std::move(row.values[i]);
      }
    }
    return model;
  }
  auto model = type.make(id);
  model->values_ = std::move(row.values);
  // Pads a row that has fewer values than the schema has attributes, so values_ can be indexed by
  // attribute.
  model->values_.resize(model->entity_->attributes.size());
  model->snapshot_ = model->values_;
  model->context_ = this;
  model->state_ = PersistentModel::State::persisted;
  model->rowId_ = row.rowId;
  registered_[model->id_] = model;
  return model;
}

StoreResult<std::vector<std::shared_ptr<PersistentModel>>> ModelContext::fetchModels(std::string_view entity,
                                                                                    const Query& query) {
  const ModelType* type = typeFor(entity);
  if (type == nullptr) {
    return StoreError{platform::StoreErrorCode::invalidSchema, 0, "The store has no records of that kind."};
  }
  const platform::EntitySchema& schema = type->entitySchema();
  // Pending changes are merged only when the query asks for them and this entity actually has
  // some.
  const bool mergePending = query.includePendingChanges && hasPendingChanges(entity);

  platform::RowQuery rowQuery{query.predicate, query.sortBy, std::nullopt, 0};
  // When merging, limit and offset are applied in memory after the merge, because pending edits
  // can move records into or out of the page.
  if (!mergePending) {
    rowQuery.limit = query.limit;
    rowQuery.offset = query.offset;
  }
  auto rows = connection_.fetchRows(schema, rowQuery);
  if (!rows) return rows.error();

  std::vector<Notice> notices;
  std::vector<std::shared_ptr<PersistentModel>> models;
  models.reserve(rows->size());
  // materialize() registers each new record and collects notices for merged ones, so they can be
  // sent later.
  for (auto& row : *rows) models.push_back(materialize(*type, std::move(row), notices));

  if (mergePending) {
    const auto matches = [&](const PersistentModel& model) {
      return !query.predicate || query.predicate->evaluate(model.values_);
    };
    // Stored rows as the context now sees them, then records not stored yet.
    std::erase_if(models, [&](const auto& model) {
      // Drops stored rows this context has deleted, and ones it has edited so that they no longer
      // match.
      return model->isDeleted() || (model->hasChanges() && !matches(*model));
    });
    for (const auto& [key, model] : pending_) {
      if (model->entity_->name != entity || model->isDeleted() || !model->hasChanges()) continue;
      // A pending record already listed from the store is not added twice; unsaved inserts are
      // added when they match.
      const bool alreadyListed = std::find(models.begin(), models.end(), model) != models.end();
      if (!alreadyListed && matches(*model)) models.push_back(model);
    }
    // Sorts again with the query's keys; ties follow the store's order via precedesInStoreOrder.
    std::stable_sort(models.begin(), models.end(), [&](const auto& a, const auto& b) {
      for (const auto& sort : query.sortBy) {
        const auto order = compareStoreValues(a->values_[sort.attribute], b->values_[sort.attribute]);
        if (order != 0) return sort.ascending ? order < 0 : order > 0;
      }
      return precedesInStoreOrder(a->rowId_, a->insertionOrder_, b->rowId_, b->insertionOrder_);
    });
    // The offset is clamped to the size: for example, offset 5 on three records removes all of
    // them.
    const std::size_t offset = std::min(query.offset, models.size());
    models.erase(models.begin(), models.begin() + static_cast<std::ptrdiff_t>(offset));
    if (query.limit && models.size() > *query.limit) models.resize(*query.limit);
  }

  // Notices go out only once the result list is final.
  for (const auto& notice : notices) notice.model->notify(notice.attribute);
  return models;
}

StoreResult<std::int64_t> ModelContext::countModels(std::string_view entity, const Query& query) {
  const ModelType* type = typeFor(entity);
  if (type == nullptr) {
    return StoreError{platform::StoreErrorCode::invalidSchema, 0, "The store has no records of that kind."};
  }
  // With pending changes, the count comes from the merged fetch, so it agrees with what
  // fetchModels would return.
  if (query.includePendingChanges && hasPendingChanges(entity)) {
    auto models = fetchModels(entity, query);
    if (!models) return models.error();
    return static_cast<std::int64_t>(models->size());
  }
  auto count = connection_.countRows(type->entitySchema(), query.predicate);
  if (!count) return count.error();
  // Example: 10 rows with offset 3 and limit 5 give min(7, 5) = 5; with offset 12 the result is 0.
  std::int64_t result = std::max<std::int64_t>(0, *count - static_cast<std::int64_t>(query.offset));
  if (query.limit) result = std::min(result, static_cast<std::int64_t>(*query.limit));
  return result;
}

StoreResult<std::vector<std::vector<platform::StoreValue>>> ModelContext::fetchModelValues(
    std::string_view entity, const Query& query, std::span<const std::size_t> attributes) {
  const ModelType* type = typeFor(entity);
  if (type == nullptr) {
    return StoreError{platform::StoreErrorCode::invalidSchema, 0, "The store has no records of that kind."};
  }
  if (!(query.includePendingChanges && hasPendingChanges(entity))) {
    return connection_.fetchValues(type->entitySchema(), {query.predicate, query.sortBy, query.limit, query.offset},
                                   attributes);
  }
  const auto& schema = type->entitySchema();
  // Only the merge path checks the indices here, because it reads values_ by index directly; an
  // empty attribute list is refused as well.
  const bool named = !attributes.empty() && std::all_of(attributes.begin(), attributes.end(), [&](std::size_t a) {
    return a < schema.attributes.size();
  });
  if (!named) {
    return StoreError{platform::StoreErrorCode::invalidSchema, 0,
                      "A query names an attribute that " + schema.name + " lacks."};
  }
  auto models = fetchModels(entity, query);
  if (!models) return models.error();
  std::vector<std::vector<platform::StoreValue>> rows;
  rows.reserve(models->size());
  for (const auto& model : *models) {
    std::vector<platform::StoreValue> values;
    values.reserve(attributes.size());
    for (const std::size_t attribute : attributes) values.push_back(model->values_[attribute]);
    rows.push_back(std::move(values));
  }
  return rows;
}

std::shared_ptr<PersistentModel> ModelContext::model(const PersistentIdentifier& id) {
  // A registered record marked deleted gives null, even though its row stays stored until save().
  if (auto model = registered(id)) return model->isDeleted() ? nullptr : model;
  const ModelType* type = typeFor(id.entityName);
  if (type == nullptr) return nullptr;
  auto row = connection_.fetchRow(type->entitySchema(), id.uuid);
  // A fetch error and a missing row both give null.
  if (!row || !row->has_value()) return nullptr;
  std::vector<Notice> notices;
  // The identifier is not registered here, so materialize() builds a new record, and the notices
  // list stays empty.
  return materialize(*type, std::move(**row), notices);
}

}  // namespace tovalune
