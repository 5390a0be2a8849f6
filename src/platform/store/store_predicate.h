#pragma once

// A condition on the attributes of one entity, evaluated by the store as SQL with every
// value bound as a parameter, and in memory (for records with unsaved changes) with the
// same result. Conditions are two-valued: an absent value compares like Swift's nil, so
// "equal to absent" is "is absent", and a negation never turns an unknown into a match.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/store/store_schema.h"
#include "platform/store/store_value.h"

namespace tovalune::platform {

class StorePredicate {
 public:
  enum class Comparison { equal, notEqual, less, lessOrEqual, greater, greaterOrEqual };
  enum class TextMatch {
    exact,
    // Case-, diacritic- and width-insensitive (text::folded on both sides).
    ignoringCaseAndDiacritics,
  };

  static StorePredicate always();
  static StorePredicate never();
  // equal/notEqual with an absent value test for absence/presence. The ordered
  // comparisons are false when either side is absent.
  static StorePredicate compare(std::size_t attribute, Comparison comparison, StoreValue value);
  // The attribute's text contains `text`. An absent attribute counts as empty text;
  // empty `text` matches nothing.
  static StorePredicate contains(std::size_t attribute, std::string text, TextMatch match);
  static StorePredicate allOf(std::vector<StorePredicate> terms);
  static StorePredicate anyOf(std::vector<StorePredicate> terms);
  static StorePredicate negation(StorePredicate term);

  // Every attribute index exists in `entity`.
  bool isValidFor(const EntitySchema& entity) const;
  // SQL for a WHERE clause; appends the values to bind, in order. Needs isValidFor().
  std::string sql(const EntitySchema& entity, std::vector<StoreValue>& bindings) const;
  // Whether sql() reads the entity's search table (a folded containment of a searchable
  // attribute).
  bool searchesText(const EntitySchema& entity) const;
  // The same condition over a record's values (indexed like entity.attributes).
  bool evaluate(std::span<const StoreValue> values) const;

  struct Node;

 private:
  explicit StorePredicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  // The terms of this allOf or anyOf, with the terms of nested ones of the same kind in
  // their place.
  void collectTerms(std::vector<const StorePredicate*>& terms) const;
  std::shared_ptr<const Node> node_;
};

struct StoreSortDescriptor {
  std::size_t attribute = 0;
  bool ascending = true;
};

// Name of the SQL function behind TextMatch::ignoringCaseAndDiacritics; every store
// connection registers it.
inline constexpr const char* kFoldedContainsFunction = "tovalune_contains_folded";

// The in-memory form of that function: both texts folded, then a substring test.
bool foldedContains(std::string_view haystack, std::string_view needle);

}  // namespace tovalune::platform
