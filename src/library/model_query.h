#pragma once

// Typed queries over one record type: attribute keys, predicates built from them with
// C++ operators, sort descriptors and fetch descriptors. A predicate runs in the store as
// SQL with bound parameters, and in memory over unsaved changes with the same result.
//
//   FetchDescriptor<PlayedTrack> d;
//   d.predicate = PlayedTrack::Property::stationName == name &&
//                 PlayedTrack::Property::favoritedAt != std::nullopt;
//   d.sortBy = PlayedTrack::historySortDescriptors();

#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "library/store_values.h"
#include "platform/store/persistent_identifier.h"
#include "platform/store/store_predicate.h"

namespace tovalune {

template <class Model>
class Predicate {
 public:
  explicit Predicate(platform::StorePredicate predicate) : predicate_(std::move(predicate)) {}
  static Predicate always() { return Predicate(platform::StorePredicate::always()); }
  static Predicate never() { return Predicate(platform::StorePredicate::never()); }

  const platform::StorePredicate& storePredicate() const { return predicate_; }
  bool evaluate(const Model& model) const { return predicate_.evaluate(model.storedValues()); }

  friend Predicate operator&&(const Predicate& a, const Predicate& b) {
    return Predicate(platform::StorePredicate::allOf({a.predicate_, b.predicate_}));
  }
  friend Predicate operator||(const Predicate& a, const Predicate& b) {
    return Predicate(platform::StorePredicate::anyOf({a.predicate_, b.predicate_}));
  }
  friend Predicate operator!(const Predicate& a) { return Predicate(platform::StorePredicate::negation(a.predicate_)); }

 private:
  platform::StorePredicate predicate_;
};

template <class Model>
struct SortDescriptor {
  std::size_t attribute = 0;
  bool ascending = true;
};

template <class Model>
struct FetchDescriptor {
  std::optional<Predicate<Model>> predicate;
  std::vector<SortDescriptor<Model>> sortBy;
  std::optional<std::size_t> fetchLimit;
  std::size_t fetchOffset = 0;
  // Inserted, changed and deleted records of the context count as if saved.
  bool includePendingChanges = true;
};

// The value type of a to-one relationship key.
template <class Destination>
struct ModelReference {};

template <class Model, class Value>
class AttributeKey {
 public:
  constexpr explicit AttributeKey(std::size_t index) : index_(index) {}
  constexpr std::size_t index() const { return index_; }
  SortDescriptor<Model> ascending() const { return {index_, true}; }
  SortDescriptor<Model> descending() const { return {index_, false}; }

 private:
  std::size_t index_;
};

namespace detail {
template <class Model, class Value>
Predicate<Model> compareKey(const AttributeKey<Model, Value>& key, platform::StorePredicate::Comparison comparison,
                            platform::StoreValue value) {
  return Predicate<Model>(platform::StorePredicate::compare(key.index(), comparison, std::move(value)));
}

template <class Value>
inline constexpr bool isText = std::is_same_v<Value, std::string> || std::is_same_v<Value, std::optional<std::string>>;
}  // namespace detail

// Equality; with an optional attribute, `== std::nullopt` tests absence and
// `!= std::nullopt` presence.
template <class Model, class Value>
Predicate<Model> operator==(const AttributeKey<Model, Value>& key, const std::type_identity_t<Value>& value) {
  return detail::compareKey(key, platform::StorePredicate::Comparison::equal, toStoreValue(value));
}
template <class Model, class Value>
Predicate<Model> operator!=(const AttributeKey<Model, Value>& key, const std::type_identity_t<Value>& value) {
  return detail::compareKey(key, platform::StorePredicate::Comparison::notEqual, toStoreValue(value));
}
// Ordered comparisons are false where the attribute is absent. Text compares byte-wise.
template <class Model, class Value>
Predicate<Model> operator<(const AttributeKey<Model, Value>& key, const std::type_identity_t<Value>& value) {
  return detail::compareKey(key, platform::StorePredicate::Comparison::less, toStoreValue(value));
}
template <class Model, class Value>
Predicate<Model> operator<=(const AttributeKey<Model, Value>& key, const std::type_identity_t<Value>& value) {
  return detail::compareKey(key, platform::StorePredicate::Comparison::lessOrEqual, toStoreValue(value));
}
template <class Model, class Value>
Predicate<Model> operator>(const AttributeKey<Model, Value>& key, const std::type_identity_t<Value>& value) {
  return detail::compareKey(key, platform::StorePredicate::Comparison::greater, toStoreValue(value));
}
template <class Model, class Value>
Predicate<Model> operator>=(const AttributeKey<Model, Value>& key, const std::type_identity_t<Value>& value) {
  return detail::compareKey(key, platform::StorePredicate::Comparison::greaterOrEqual, toStoreValue(value));
}

// A relationship points to the record with this identifier.
template <class Model, class Destination>
Predicate<Model> operator==(const AttributeKey<Model, ModelReference<Destination>>& key,
                            const platform::PersistentIdentifier& id) {
  if (id.entityName != Destination::entitySchema().name) return Predicate<Model>::never();
  return detail::compareKey(key, platform::StorePredicate::Comparison::equal, platform::StoreValue{id.uuid});
}
// A relationship is absent (== std::nullopt) or present (!= std::nullopt).
template <class Model, class Destination>
Predicate<Model> operator==(const AttributeKey<Model, ModelReference<Destination>>& key, std::nullopt_t) {
  return detail::compareKey(key, platform::StorePredicate::Comparison::equal, platform::StoreValue{});
}
template <class Model, class Destination>
Predicate<Model> operator!=(const AttributeKey<Model, ModelReference<Destination>>& key, std::nullopt_t) {
  return detail::compareKey(key, platform::StorePredicate::Comparison::notEqual, platform::StoreValue{});
}

// The attribute's text contains `text` exactly (bytes, case-sensitive). An absent
// attribute is empty text; an empty `text` matches nothing.
template <class Model, class Value>
  requires detail::isText<Value>
Predicate<Model> contains(const AttributeKey<Model, Value>& key, std::string text) {
  return Predicate<Model>(platform::StorePredicate::contains(key.index(), std::move(text),
                                                             platform::StorePredicate::TextMatch::exact));
}

// The same ignoring letter case and diacritics ("cafe" finds "Café").
template <class Model, class Value>
  requires detail::isText<Value>
Predicate<Model> containsIgnoringCaseAndDiacritics(const AttributeKey<Model, Value>& key, std::string text) {
  return Predicate<Model>(platform::StorePredicate::contains(
      key.index(), std::move(text), platform::StorePredicate::TextMatch::ignoringCaseAndDiacritics));
}

}  // namespace tovalune
