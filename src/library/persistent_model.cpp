/*
 * Keeps each record's current values next to a snapshot of its stored ones; together with the
 * record's state, these decide whether and where it has changes. The readers interpret the value
 * variants, giving empty text, 0, false or kDistantPast where an attribute is absent. Writes go
 * through setValue or setReferencedModel: they report the record to its context as pending only
 * when the value actually changes, yet notify observers on every write. References are stored as
 * the target's uuid and resolved lazily through the context, with one cache slot per attribute.
 */
#include "library/persistent_model.h"

#include "library/model_context.h"

namespace tovalune {
namespace {

// Shared empty values let the reference-returning readers answer when the attribute holds no text
// or list.
const std::string& emptyText() {
  static const std::string empty;
  return empty;
}

const platform::StoreTextList& emptyList() {
  static const platform::StoreTextList empty;
  return empty;
}

}  // namespace

// The snapshot starts equal to the defaults, so a new record lists no changed attributes until
// something is written.
PersistentModel::PersistentModel(const platform::EntitySchema& entity, PersistentIdentifier id)
    : entity_(&entity),
      id_(std::move(id)),
      values_(entity.defaultValues()),
      snapshot_(values_),
      referenceCache_(entity.attributes.size()),
      observers_(std::make_shared<ObserverList>()) {}

// Removes this identifier from the context's identity map as the record goes.
PersistentModel::~PersistentModel() {
  if (context_ != nullptr) context_->forget(id_);
}

bool PersistentModel::hasChanges() const {
  // Inserted and deleted records always count as changed, a persisted one only where a value
  // differs from its snapshot, and any other state, such as detached, never.
  switch (state_) {
    case State::inserted:
    case State::deleted:
      return true;
    case State::persisted:
      return values_ != snapshot_;
    default:
      return false;
  }
}

std::vector<std::size_t> PersistentModel::changedAttributes() const {
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    if (values_[i] != snapshot_[i]) changed.push_back(i);
  }
  return changed;
}

ObservationToken PersistentModel::observe(ObserverList::Observer observer) {
  const std::uint64_t id = observers_->add(std::move(observer));
  return ObservationToken(observers_, id);
}

void PersistentModel::notify(std::size_t attribute) {
  // Held for the call: an observer may drop the last reference to this record.
  const std::shared_ptr<ObserverList> observers = observers_;
  if (!observers->empty()) observers->notify(attribute);
}

const std::string& PersistentModel::textValue(std::size_t attribute) const {
  const auto* text = std::get_if<std::string>(&values_[attribute]);
  return text != nullptr ? *text : emptyText();
}

std::optional<std::string> PersistentModel::optionalTextValue(std::size_t attribute) const {
  const auto* text = std::get_if<std::string>(&values_[attribute]);
  if (text == nullptr) return std::nullopt;
  return *text;
}

// Booleans and dates read this same integer slot, so an absent value also becomes false or
// kDistantPast.
std::int64_t PersistentModel::integerValue(std::size_t attribute) const {
  return optionalIntegerValue(attribute).value_or(0);
}

std::optional<std::int64_t> PersistentModel::optionalIntegerValue(std::size_t attribute) const {
  const auto* number = std::get_if<std::int64_t>(&values_[attribute]);
  if (number == nullptr) return std::nullopt;
  return *number;
}

bool PersistentModel::booleanValue(std::size_t attribute) const {
  return optionalBooleanValue(attribute).value_or(false);
}

std::optional<bool> PersistentModel::optionalBooleanValue(std::size_t attribute) const {
  const auto number = optionalIntegerValue(attribute);
  if (!number) return std::nullopt;
  // Any nonzero integer is true: 2 reads as true.
  return *number != 0;
}

StoreDate PersistentModel::dateValue(std::size_t attribute) const {
  return optionalDateValue(attribute).value_or(kDistantPast);
}

std::optional<StoreDate> PersistentModel::optionalDateValue(std::size_t attribute) const {
  const auto number = optionalIntegerValue(attribute);
  if (!number) return std::nullopt;
  return storeDateFromMicroseconds(*number);
}

const platform::StoreTextList& PersistentModel::textListValue(std::size_t attribute) const {
  const auto* list = std::get_if<platform::StoreTextList>(&values_[attribute]);
  return list != nullptr ? *list : emptyList();
}

// The cache is reused only while it holds the same uuid and is not deleted; otherwise the context
// resolves the uuid under the attribute's destination entity, and that result, null included, is
// cached. A record without a context gets null.
std::shared_ptr<PersistentModel> PersistentModel::referencedModel(std::size_t attribute) const {
  const auto* uuid = std::get_if<std::string>(&values_[attribute]);
  if (uuid == nullptr) return nullptr;
  auto& cached = referenceCache_[attribute];
  if (cached && cached->id_.uuid == *uuid && !cached->isDeleted()) return cached;
  if (context_ == nullptr) return nullptr;
  cached = context_->model(PersistentIdentifier{entity_->attributes[attribute].destinationEntity, *uuid});
  return cached;
}

void PersistentModel::setValue(std::size_t attribute, platform::StoreValue value) {
  // Compared before the move, which may empty the value.
  const bool differs = values_[attribute] != value;
  values_[attribute] = std::move(value);
  // Only a changed reference drops the cached target.
  if (entity_->attributes[attribute].type == platform::AttributeType::reference && differs) {
    referenceCache_[attribute].reset();
  }
  if (differs && context_ != nullptr) context_->notePending(*this);
  notify(attribute);
}

void PersistentModel::setReferencedModel(std::size_t attribute, const std::shared_ptr<PersistentModel>& model) {
  // A deleted record cannot be pointed to: the reference reads as absent, as it would
  // had the deletion come after (and the store would refuse the dangling reference).
  const bool fits = model && model->entity_->name == entity_->attributes[attribute].destinationEntity &&
                    !model->isDeleted();
  const std::shared_ptr<PersistentModel> target = fits ? model : nullptr;
  // Setting the same target twice makes no pending change the second time, yet observers are still
  // notified.
  const bool differs = values_[attribute] != (target ? platform::StoreValue{target->id_.uuid} : platform::StoreValue{});
  values_[attribute] = target ? platform::StoreValue{target->id_.uuid} : platform::StoreValue{};
  referenceCache_[attribute] = target;
  if (context_ != nullptr) {
    // A target not yet in any context is inserted into this one with the referencing record.
    if (target && target->state_ == State::detached) context_->insert(target);
    if (differs) context_->notePending(*this);
  }
  notify(attribute);
}

}  // namespace tovalune
