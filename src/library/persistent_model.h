#pragma once

// The base of the stored records. A record is always owned by std::shared_ptr (its
// make() functions build one) and belongs to at most one ModelContext, which keeps one
// object per stored row. Every attribute write is an observed mutation: the record's
// observers hear of it, and the context writes it at the next save().

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/observation_token.h"
#include "library/store_values.h"
#include "platform/store/persistent_identifier.h"
#include "platform/store/store_schema.h"
#include "platform/store/store_value.h"

namespace tovalune {

using platform::PersistentIdentifier;

class ModelContext;
struct ModelType;

class PersistentModel : public std::enable_shared_from_this<PersistentModel> {
 public:
  // Only the record factories can make one, so every record is owned by a shared_ptr.
  class ConstructionKey {
    friend class PersistentModel;
    friend struct ModelType;
    ConstructionKey() = default;
  };

  virtual ~PersistentModel();
  PersistentModel(const PersistentModel&) = delete;
  PersistentModel& operator=(const PersistentModel&) = delete;

  const platform::EntitySchema& entitySchema() const { return *entity_; }
  // Given when the record is made; never changes.
  const PersistentIdentifier& persistentModelID() const { return id_; }
  // Null until inserted, after the record's deletion was saved, and after the context
  // went away.
  ModelContext* modelContext() const { return context_; }
  // Inserted into a context and not saved yet.
  bool isInserted() const { return state_ == State::inserted; }
  // Deleted in its context, saved or not.
  bool isDeleted() const { return state_ == State::deleted || state_ == State::removed; }
  // The next save() of its context writes something for this record.
  bool hasChanges() const;

  // Every attribute value in schema order (for predicates evaluated in memory).
  const std::vector<platform::StoreValue>& storedValues() const { return values_; }

  // `observer` is called with the attribute index after each write of an attribute
  // (also one that writes the same value), after rollback() restores one, and when a
  // fetch brings in a value that another context saved.
  ObservationToken observe(ObserverList::Observer observer);

 protected:
  PersistentModel(const platform::EntitySchema& entity, PersistentIdentifier id);

  template <class Model>
  static std::shared_ptr<Model> createNew() {
    return std::make_shared<Model>(ConstructionKey{},
                                   PersistentIdentifier{Model::entitySchema().name, platform::makeUuidString()});
  }

  const std::string& textValue(std::size_t attribute) const;
  std::optional<std::string> optionalTextValue(std::size_t attribute) const;
  std::int64_t integerValue(std::size_t attribute) const;
  std::optional<std::int64_t> optionalIntegerValue(std::size_t attribute) const;
  bool booleanValue(std::size_t attribute) const;
  std::optional<bool> optionalBooleanValue(std::size_t attribute) const;
  StoreDate dateValue(std::size_t attribute) const;
  std::optional<StoreDate> optionalDateValue(std::size_t attribute) const;
  const platform::StoreTextList& textListValue(std::size_t attribute) const;
  // The record a reference attribute points to, looked up in the context when needed;
  // null when absent, deleted or not found.
  std::shared_ptr<PersistentModel> referencedModel(std::size_t attribute) const;

  void setValue(std::size_t attribute, platform::StoreValue value);
  // A record that is not in any context yet joins this record's context. A deleted record
  // (or one of another entity) is stored as absent.
  void setReferencedModel(std::size_t attribute, const std::shared_ptr<PersistentModel>& model);

 private:
  friend class ModelContext;
  enum class State {
    detached,   // in no context
    inserted,   // inserted, not saved
    persisted,  // stored, maybe with unsaved changes
    deleted,    // deleted, not saved
    removed,    // its deletion was saved
  };

  void notify(std::size_t attribute);
  // Indexes whose value differs from the stored one.
  std::vector<std::size_t> changedAttributes() const;

  const platform::EntitySchema* entity_;
  PersistentIdentifier id_;
  std::vector<platform::StoreValue> values_;
  // The values as last saved or fetched; rollback() returns to them.
  std::vector<platform::StoreValue> snapshot_;
  // The records that reference attributes point to, as far as known.
  mutable std::vector<std::shared_ptr<PersistentModel>> referenceCache_;
  ModelContext* context_ = nullptr;
  State state_ = State::detached;
  // Ties in sorts: stored rows in rowid order, then unsaved ones in insertion order.
  std::int64_t rowId_ = 0;
  std::uint64_t insertionOrder_ = 0;
  std::shared_ptr<ObserverList> observers_;
};

}  // namespace tovalune
