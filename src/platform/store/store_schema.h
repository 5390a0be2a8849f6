#pragma once

// The shape of the stored records: entities with typed attributes, to-one references
// with their delete rule, and the schema's version. Each entity is one STRICT table
// whose columns are named after the attributes; names come from the program, never
// from stored or outside text, and must be plain identifiers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/store_error.h"
#include "platform/store/store_value.h"

namespace tovalune::platform {

enum class AttributeType {
  text,       // std::string
  integer,    // std::int64_t
  boolean,    // std::int64_t, 0 or 1
  real,       // double
  date,       // std::int64_t microseconds since 1970 (StoreDate)
  textList,   // StoreTextList, stored as JSON text
  reference,  // the destination's UUID text; a to-one relationship
};

// What happens to references when their destination is deleted. Nullify is the only
// rule the records need: the referencing rows stay and lose the reference.
enum class DeleteRule { nullify };

struct AttributeSchema {
  std::string name;
  AttributeType type = AttributeType::text;
  bool isOptional = false;
  // For a non-optional attribute, the value a new record starts with; must be present.
  StoreValue defaultValue;
  // For references only.
  std::string destinationEntity;
  DeleteRule deleteRule = DeleteRule::nullify;

  static AttributeSchema text(std::string name, std::string defaultValue);
  static AttributeSchema integer(std::string name, std::int64_t defaultValue);
  static AttributeSchema boolean(std::string name, bool defaultValue);
  // `defaultValue` in microseconds since 1970.
  static AttributeSchema date(std::string name, std::int64_t defaultValue);
  static AttributeSchema textList(std::string name);  // defaults to the empty list
  static AttributeSchema optional(std::string name, AttributeType type);
  static AttributeSchema reference(std::string name, std::string destinationEntity, DeleteRule rule);
};

// A to-many relationship that is the inverse of a reference of another entity. It is
// not a column: it is read by fetching the other entity.
struct InverseRelationship {
  std::string name;
  std::string sourceEntity;
  std::string sourceAttribute;
};

struct EntitySchema {
  std::string name;
  // In schema order; an attribute's position is its index everywhere in the store.
  std::vector<AttributeSchema> attributes;
  std::vector<InverseRelationship> inverseRelationships;
  // Extra indexes (each a list of attribute names) for frequent look-ups and sorts.
  // Every reference is indexed anyway, for the delete rule.
  std::vector<std::vector<std::string>> indexes;
  // Text attributes whose "contains, ignoring case and diacritics" test is served by a
  // trigram index over their folded form (a full-text table of its own, see
  // searchTableName), so that a search need not fold every row.
  std::vector<std::string> searchableAttributes;

  std::optional<std::size_t> attributeIndex(std::string_view attributeName) const;
  bool isSearchable(std::size_t attribute) const;
  // Every attribute's default (absent for optional ones), in schema order.
  std::vector<StoreValue> defaultValues() const;
};

struct StoreSchema {
  // The schema's version as recorded in the store ("1.0.0").
  std::string version;
  // The step count kept in PRAGMA user_version; a store with a larger one was written
  // by a newer program and is refused.
  int userVersion = 1;
  std::vector<EntitySchema> entities;

  const EntitySchema* entity(std::string_view name) const;
  // A clear error for malformed names, defaults of the wrong type or references to
  // unknown entities.
  StoreStatus validate() const;
  // CREATE TABLE, CREATE INDEX and the search tables' statements, in order.
  std::vector<std::string> creationStatements() const;
  // What brings a store of an earlier version step up to this one: every index and
  // search table that is missing, search tables filled from their entities' rows. Runs
  // again harmlessly.
  std::vector<std::string> upgradeStatements() const;
};

// The full-text table that indexes an entity's searchable attributes: one column per
// attribute, named like it, holding its folded text; its rowid is the entity row's.
std::string searchTableName(std::string_view entityName);
// The table in which the search table keeps its (folded) texts.
std::string searchContentTableName(std::string_view entityName);

// The column that holds each row's UUID; attribute names cannot clash with it because
// they may not begin with "_".
inline constexpr const char* kUuidColumn = "_uuid";

// `name` in double quotes, for SQL. Only for validated identifiers.
std::string quotedIdentifier(std::string_view name);
bool isValidIdentifier(std::string_view name);

}  // namespace tovalune::platform
