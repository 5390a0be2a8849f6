/*
 * Checks a StoreSchema and turns it into SQL. validate() walks each entity's attributes, inverse
 * relationships, extra indexes and searchable attributes, then looks for repeated entity names,
 * and returns the first problem as an invalidSchema error. creationStatements() emits each
 * entity's STRICT table followed by its indexes and, if it has searchable attributes, its fts5
 * search table. upgradeStatements() emits the same indexes and search tables with IF NOT EXISTS
 * and refills each search table from its entity's rows. Both paths share the helpers below, so a
 * fresh store and an upgraded one end up with identically named indexes and tables.
 */
#include "platform/store/store_schema.h"

#include <algorithm>

#include "platform/store/search_folding.h"

namespace tovalune::platform {
namespace {

// Each type gets the STRICT column type of the StoreValue alternative it holds: booleans and dates
// are int64 and so INTEGER, text lists are stored as JSON text, and references hold UUID text.
const char* columnType(AttributeType type) {
  switch (type) {
    case AttributeType::text:
    case AttributeType::textList:
    case AttributeType::reference:
      return "TEXT";
    case AttributeType::integer:
    case AttributeType::boolean:
    case AttributeType::date:
      return "INTEGER";
    case AttributeType::real:
      return "REAL";
  }
  return "TEXT";
}

// Says whether a non-optional attribute's default holds the alternative its column needs. A
// boolean must be exactly int64 0 or 1, so a default of 2 fails. References have no default, which
// is why validate() handles them separately and requires them to be optional.
bool defaultMatchesType(const AttributeSchema& attribute) {
  const StoreValue& value = attribute.defaultValue;
  switch (attribute.type) {
    case AttributeType::text:
      return std::holds_alternative<std::string>(value);
    case AttributeType::integer:
    case AttributeType::date:
      return std::holds_alternative<std::int64_t>(value);
    case AttributeType::boolean: {
      const auto* flag = std::get_if<std::int64_t>(&value);
      return flag != nullptr && (*flag == 0 || *flag == 1);
    }
    case AttributeType::real:
      return std::holds_alternative<double>(value);
    case AttributeType::textList:
      return std::holds_alternative<StoreTextList>(value);
    case AttributeType::reference:
      return false;  // references are always optional
  }
  return false;
}

StoreError schemaError(std::string message) {
  return StoreError{StoreErrorCode::invalidSchema, 0, std::move(message)};
}

// The name joins the entity and column names with underscores: entity Note with columns folder and
// date gives Note_index_folder_date. Because the name depends only on the schema, IF NOT EXISTS
// during an upgrade recognises an index that creation already made.
std::string indexStatement(const EntitySchema& entity, const std::vector<std::string>& columns, bool ifMissing) {
  std::string name = entity.name + "_index";
  std::string list;
  for (const auto& column : columns) {
    name += "_" + column;
    if (!list.empty()) list += ", ";
    list += quotedIdentifier(column);
  }
  return std::string("CREATE INDEX ") + (ifMissing ? "IF NOT EXISTS " : "") + quotedIdentifier(name) + " ON " +
         quotedIdentifier(entity.name) + " (" + list + ")";
}

// Statements come out as one single-column index per reference, in attribute order, and then each
// declared index in declaration order.
std::vector<std::string> indexStatements(const EntitySchema& entity, bool ifMissing) {
  std::vector<std::string> statements;
  for (const auto& attribute : entity.attributes) {
    if (attribute.type == AttributeType::reference) statements.push_back(indexStatement(entity, {attribute.name}, ifMissing));
  }
  for (const auto& index : entity.indexes) statements.push_back(indexStatement(entity, index, ifMissing));
  return statements;
}

// The text is folded before it is stored, so the tokenizer compares code points as they are.
std::string searchTableStatement(const EntitySchema& entity, bool ifMissing) {
  // Each searchable attribute becomes a column named like it, followed by a comma, so the tokenize
  // option always closes the column list.
  std::string columns;
  for (const auto& name : entity.searchableAttributes) columns += quotedIdentifier(name) + ", ";
  return std::string("CREATE VIRTUAL TABLE ") + (ifMissing ? "IF NOT EXISTS " : "") +
         quotedIdentifier(searchTableName(entity.name)) + " USING fts5(" + columns +
         "tokenize = 'trigram case_sensitive 1')";
}

}  // namespace

// Each non-optional factory gives a default of exactly the alternative defaultMatchesType checks
// for its type; the empty destination and the nullify rule matter only for references.
AttributeSchema AttributeSchema::text(std::string name, std::string defaultValue) {
  return {std::move(name), AttributeType::text, false, std::move(defaultValue), {}, DeleteRule::nullify};
}

AttributeSchema AttributeSchema::integer(std::string name, std::int64_t defaultValue) {
  return {std::move(name), AttributeType::integer, false, defaultValue, {}, DeleteRule::nullify};
}

// The flag is stored as int64 1 or 0, the only values validate() accepts for a boolean default.
AttributeSchema AttributeSchema::boolean(std::string name, bool defaultValue) {
  return {std::move(name), AttributeType::boolean, false, std::int64_t{defaultValue ? 1 : 0}, {}, DeleteRule::nullify};
}

AttributeSchema AttributeSchema::date(std::string name, std::int64_t defaultValue) {
  return {std::move(name), AttributeType::date, false, defaultValue, {}, DeleteRule::nullify};
}

AttributeSchema AttributeSchema::textList(std::string name) {
  return {std::move(name), AttributeType::textList, false, StoreTextList{}, {}, DeleteRule::nullify};
}

// Optional attributes start absent and need no default, since validate() checks defaults only on
// non-optional attributes.
AttributeSchema AttributeSchema::optional(std::string name, AttributeType type) {
  return {std::move(name), type, true, StoreValue{}, {}, DeleteRule::nullify};
}

// References are always created optional, which validate() requires, and carry their destination
// entity and delete rule.
AttributeSchema AttributeSchema::reference(std::string name, std::string destinationEntity, DeleteRule rule) {
  return {std::move(name), AttributeType::reference, true, StoreValue{}, std::move(destinationEntity), rule};
}

// A valid name is an ASCII letter followed by ASCII letters, digits or underscores: "note_2"
// passes, while "2note", "_uuid" and the empty string fail.
bool isValidIdentifier(std::string_view name) {
  if (name.empty()) return false;
  const auto isAsciiLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isAsciiLetter(name.front())) return false;
  for (const char c : name) {
    if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

// No escaping is done, so only a name that passed isValidIdentifier yields a well-formed quoted
// identifier.
std::string quotedIdentifier(std::string_view name) {
  std::string quoted = "\"";
  quoted += name;
  quoted += '"';
  return quoted;
}

// Returns the first position with this name. validate() compares that position with an attribute's
// own index to detect repeated names.
std::optional<std::size_t> EntitySchema::attributeIndex(std::string_view attributeName) const {
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    if (attributes[i].name == attributeName) return i;
  }
  return std::nullopt;
}

// An optional attribute starts absent even if a defaultValue was set on it. The result is indexed
// like attributes, which is the layout evaluate() expects.
std::vector<StoreValue> EntitySchema::defaultValues() const {
  std::vector<StoreValue> values;
  values.reserve(attributes.size());
  for (const auto& attribute : attributes) {
    values.push_back(attribute.isOptional ? StoreValue{} : attribute.defaultValue);
  }
  return values;
}

// An index out of range is simply not searchable; otherwise the attribute's name is looked up in
// searchableAttributes.
bool EntitySchema::isSearchable(std::size_t attribute) const {
  if (attribute >= attributes.size()) return false;
  for (const auto& name : searchableAttributes) {
    if (name == attributes[attribute].name) return true;
  }
  return false;
}

// Entity Note gets the search table Note_search. validate() rejects a schema in which that name is
// also an entity's name.
std::string searchTableName(std::string_view entityName) { return std::string(entityName) + "_search"; }

// Note's gives Note_search_content, the name fts5 uses for the shadow table that holds a table's
// column values.
std::string searchContentTableName(std::string_view entityName) { return searchTableName(entityName) + "_content"; }

const EntitySchema* StoreSchema::entity(std::string_view name) const {
  for (const auto& candidate : entities) {
    if (candidate.name == name) return &candidate;
  }
  return nullptr;
}

StoreStatus StoreSchema::validate() const {
  // A userVersion of 0 or below is refused before any entity is looked at.
  if (userVersion < 1) return schemaError("The store schema needs a version step of 1 or more.");
  for (const auto& entity : entities) {
    if (!isValidIdentifier(entity.name)) return schemaError("Invalid entity name in the store schema.");
    for (std::size_t i = 0; i < entity.attributes.size(); ++i) {
      const auto& attribute = entity.attributes[i];
      // attributeIndex finds the first match, so a later duplicate sees a different index and is
      // reported: names [a, b, a] fail at i = 2.
      if (!isValidIdentifier(attribute.name) || entity.attributeIndex(attribute.name) != i) {
        return schemaError("Invalid or repeated attribute name in entity " + entity.name + ".");
      }
      if (attribute.type == AttributeType::reference) {
        // A reference has no default and its column is set to NULL when the destination row is
        // deleted, so it must be optional. Its destination must be an entity of this schema, which
        // may be the entity itself.
        if (!attribute.isOptional || this->entity(attribute.destinationEntity) == nullptr) {
          return schemaError("Reference " + entity.name + "." + attribute.name + " must be optional and name an entity.");
        }
      } else if (!attribute.isOptional && !defaultMatchesType(attribute)) {
        return schemaError("Attribute " + entity.name + "." + attribute.name + " has no default of its type.");
      }
    }
    // The inverse must name an existing entity's attribute that is a reference back to this
    // entity. A missing entity or attribute leaves reference null and fails the same test.
    for (const auto& inverse : entity.inverseRelationships) {
      const EntitySchema* source = this->entity(inverse.sourceEntity);
      const AttributeSchema* reference = nullptr;
      if (source != nullptr) {
        if (const auto index = source->attributeIndex(inverse.sourceAttribute)) reference = &source->attributes[*index];
      }
      if (!isValidIdentifier(inverse.name) || reference == nullptr || reference->type != AttributeType::reference ||
          reference->destinationEntity != entity.name) {
        return schemaError("Inverse relationship " + entity.name + "." + inverse.name + " names no reference to it.");
      }
    }
    // Every extra index needs at least one column, and each column must name an attribute of this
    // entity.
    for (const auto& index : entity.indexes) {
      if (index.empty()) return schemaError("Empty index in entity " + entity.name + ".");
      for (const auto& column : index) {
        if (!entity.attributeIndex(column)) return schemaError("Index of " + entity.name + " names no attribute.");
      }
    }
    // Each searchable name must be a text attribute and occur once. The repeat test only looks at
    // later entries, so [title, body, title] fails at i = 0.
    for (std::size_t i = 0; i < entity.searchableAttributes.size(); ++i) {
      const auto index = entity.attributeIndex(entity.searchableAttributes[i]);
      const bool repeated = std::find(entity.searchableAttributes.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                      entity.searchableAttributes.end(),
                                      entity.searchableAttributes[i]) != entity.searchableAttributes.end();
      if (!index || entity.attributes[*index].type != AttributeType::text || repeated) {
        return schemaError("Searchable attributes of " + entity.name + " must be distinct text attributes.");
      }
    }
    // Otherwise the search table would collide with an entity's table, as with entities Note and
    // Note_search when Note has searchable attributes.
    if (!entity.searchableAttributes.empty() && this->entity(searchTableName(entity.name)) != nullptr) {
      return schemaError("Entity " + entity.name + "'s search table has the name of an entity.");
    }
  }
  // Duplicate entity names are only checked after every entity's own checks have passed.
  for (std::size_t i = 0; i < entities.size(); ++i) {
    for (std::size_t j = i + 1; j < entities.size(); ++j) {
      if (entities[i].name == entities[j].name) return schemaError("Repeated entity " + entities[i].name + ".");
    }
  }
  // An empty status means the schema passed every check.
  return {};
}

std::vector<std::string> StoreSchema::creationStatements() const {
  std::vector<std::string> statements;
  for (const auto& entity : entities) {
    // The UUID text primary key comes first, and then one column per attribute in schema order.
    std::string table = "CREATE TABLE " + quotedIdentifier(entity.name) + " (" + quotedIdentifier(kUuidColumn) +
                        " TEXT PRIMARY KEY NOT NULL";
    for (const auto& attribute : entity.attributes) {
      table += ", " + quotedIdentifier(attribute.name) + " " + columnType(attribute.type);
      // NOT NULL goes on every non-optional attribute, each of which has a default to start from.
      if (!attribute.isOptional) table += " NOT NULL";
      // The rule field is not consulted: ON DELETE SET NULL carries out nullify, the enum's only
      // value.
      if (attribute.type == AttributeType::reference) {
        table += " REFERENCES " + quotedIdentifier(attribute.destinationEntity) + " (" +
                 quotedIdentifier(kUuidColumn) + ") ON DELETE SET NULL";
      }
    }
    // STRICT makes SQLite reject a value whose type does not fit the column, such as text in an
    // INTEGER column.
    table += ") STRICT";
    statements.push_back(std::move(table));
    // The indexes come right after their table, because CREATE INDEX needs that table to exist.
    for (auto& index : indexStatements(entity, false)) statements.push_back(std::move(index));
    if (!entity.searchableAttributes.empty()) statements.push_back(searchTableStatement(entity, false));
  }
  return statements;
}

// No tables are created here, and every index and search table uses IF NOT EXISTS, so on an
// up-to-date store these statements add nothing new.
std::vector<std::string> StoreSchema::upgradeStatements() const {
  std::vector<std::string> statements;
  for (const auto& entity : entities) {
    for (auto& index : indexStatements(entity, true)) statements.push_back(std::move(index));
    if (entity.searchableAttributes.empty()) continue;
    const std::string table = quotedIdentifier(searchTableName(entity.name));
    statements.push_back(searchTableStatement(entity, true));
    // The search table is emptied before it is refilled, so running this again does not duplicate
    // entries, and rows written before the table existed become searchable.
    statements.push_back("DELETE FROM " + table);
    std::string columns;
    std::string folded;
    for (const auto& name : entity.searchableAttributes) {
      columns += ", " + quotedIdentifier(name);
      // Each column is filled through the folding SQL function, so the search table holds the
      // folded text that its trigram tokenizer compares as is.
      folded += std::string(", ") + kSearchFoldedFunction + "(" + quotedIdentifier(name) + ")";
    }
    // rowid is copied so that each search row shares its entity row's rowid, as in INSERT INTO
    // "Note_search" (rowid, "title") SELECT rowid, fold("title") FROM "Note", where fold is the
    // folding function.
    statements.push_back("INSERT INTO " + table + " (rowid" + columns + ") SELECT rowid" + folded + " FROM " +
                         quotedIdentifier(entity.name));
  }
  return statements;
}

}  // namespace tovalune::platform
