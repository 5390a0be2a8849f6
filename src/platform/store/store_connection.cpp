/*
 * Builds and runs the SQL that reads, counts, inserts, updates and deletes an entity's rows, and
 * turns SQLite columns back into StoreValues according to each attribute's type. Every statement
 * names the entity's table, its UUID column and its attribute columns in schema order, and values
 * reach it only through bindings added in the order of their placeholders. Writes to a searchable
 * entity also write its search table and record each folded text in the shared journal. Reads
 * whose predicate uses the search index first refresh the shared copy of the search texts.
 * beginWrite ties a transaction's end to the journal.
 */
#include "platform/store/store_connection.h"

#include <limits>

#include "platform/store/search_folding.h"

namespace tovalune::platform {
namespace {

// Attribute columns follow these two in every SELECT.
constexpr int kFirstAttributeColumn = 2;

// rowid and the UUID come first, as readRows and kFirstAttributeColumn expect, so attribute i is
// column i + 2; for attributes title and done the list is rowid, the UUID column, "title", "done".
std::string selectColumns(const EntitySchema& entity) {
  std::string columns = "rowid, " + quotedIdentifier(kUuidColumn);
  for (const auto& attribute : entity.attributes) columns += ", " + quotedIdentifier(attribute.name);
  return columns;
}

// A NULL column gives an absent value whatever the type. Booleans are normalised, so a stored 5
// reads as 1, and text lists are decoded from the JSON text that bind() writes. The return after
// the switch is reached only for a type value the switch does not list.
StoreValue readColumn(const SqliteStatement& statement, int column, AttributeType type) {
  if (statement.columnIsNull(column)) return StoreValue{};
  switch (type) {
    case AttributeType::text:
    case AttributeType::reference:
      return statement.columnText(column);
    case AttributeType::integer:
    case AttributeType::date:
      return statement.columnInteger(column);
    case AttributeType::boolean:
      return std::int64_t{statement.columnInteger(column) != 0 ? 1 : 0};
    case AttributeType::real:
      return statement.columnReal(column);
    case AttributeType::textList:
      return decodeTextList(statement.columnText(column));
  }
  return StoreValue{};
}

// Values go to consecutive parameters, so their order must match the order of the ? marks in the
// SQL text. The first failing bind ends the loop and leaves earlier bindings in place.
StoreStatus bindAll(SqliteStatement& statement, const std::vector<StoreValue>& values, int firstIndex = 1) {
  int index = firstIndex;
  for (const auto& value : values) {
    if (auto status = statement.bind(index++, value); !status) return status;
  }
  return {};
}

// The folded text the search table holds for a value: NULL for an absent one.
StoreValue searchValue(const StoreValue& value) {
  // Any value that does not hold a std::string, an absent one included, becomes NULL in the search
  // table.
  const auto* text = std::get_if<std::string>(&value);
  return text != nullptr ? StoreValue{searchFolded(*text)} : StoreValue{};
}

// The entity row's rowid, for the search table's statements.
std::string rowIdOfUuid(const EntitySchema& entity) {
  // The subquery holds one placeholder for the UUID, which callers must bind at the point where
  // this text lands in their statement.
  return "(SELECT rowid FROM " + quotedIdentifier(entity.name) + " WHERE " + quotedIdentifier(kUuidColumn) + " = ?)";
}

StoreError invalidQuery(const EntitySchema& entity) {
  // sqliteCode is 0 because the error comes from checking the schema, not from SQLite.
  return StoreError{StoreErrorCode::invalidSchema, 0, "A query names an attribute that " + entity.name + " lacks."};
}

}  // namespace

StoreConnection::StoreConnection(SqliteConnection connection, std::shared_ptr<const StoreSchema> schema,
                                 std::shared_ptr<SearchTextPresence> searchTexts,
                                 std::shared_ptr<SearchTextJournal> journal)
    : connection_(std::move(connection)),
      schema_(std::move(schema)),
      searchTexts_(std::move(searchTexts)),
      journal_(std::move(journal)) {}

void StoreConnection::prepareSearch(const EntitySchema& entity, const std::optional<StorePredicate>& predicate) {
  // The refresh result is dropped: it only speeds up the query. The refresh happens only when the
  // predicate holds an indexed search for this entity.
  if (!predicate || !predicate->searchesText(entity)) return;
  (void)searchTexts_->refresh(connection_.handle(), searchContentTableName(entity.name));
}

StoreResult<std::vector<StoredRow>> StoreConnection::readRows(const EntitySchema& entity,
                                                              SqliteStatement& statement) {
  std::vector<StoredRow> rows;
  // A step that reports done ends the loop with the rows gathered so far. A step error discards
  // them.
  for (;;) {
    auto stepped = statement.step();
    if (!stepped) return stepped.error();
    if (!*stepped) return rows;
    StoredRow row;
    row.rowId = statement.columnInteger(0);
    row.uuid = statement.columnText(1);
    row.values.reserve(entity.attributes.size());
    for (std::size_t i = 0; i < entity.attributes.size(); ++i) {
      row.values.push_back(readColumn(statement, kFirstAttributeColumn + static_cast<int>(i), entity.attributes[i].type));
    }
    rows.push_back(std::move(row));
  }
}

StoreResult<std::string> StoreConnection::selectSql(const EntitySchema& entity, const RowQuery& query,
                                                   const std::string& columns, std::vector<StoreValue>& bindings) {
  // Bindings are appended in the order their placeholders appear: the predicate's first, then the
  // limit and the offset.
  std::string sql = "SELECT " + columns + " FROM " + quotedIdentifier(entity.name);
  if (query.predicate) {
    if (!query.predicate->isValidFor(entity)) return invalidQuery(entity);
    sql += " WHERE " + query.predicate->sql(entity, bindings);
  }
  // rowid ASC is always the last key, so rows that tie on every sort key keep a repeatable order,
  // and an empty sortBy still yields a valid clause. With sortBy {attribute 1, descending}, limit
  // 10 and offset 20 (attribute 1 named b), the tail reads ORDER BY "b" DESC, rowid ASC LIMIT ?
  // OFFSET ? and binds 10 and 20.
  sql += " ORDER BY ";
  for (const auto& sort : query.sortBy) {
    if (sort.attribute >= entity.attributes.size()) return invalidQuery(entity);
    sql += quotedIdentifier(entity.attributes[sort.attribute].name) + (sort.ascending ? " ASC, " : " DESC, ");
  }
  sql += "rowid ASC";
  if (query.limit || query.offset > 0) {
    // SQLite reads a negative limit as "no limit".
    const auto clamp = [](std::size_t n) {
      // A size beyond the int64 range becomes INT64_MAX instead of wrapping to a negative number.
      return static_cast<std::int64_t>(std::min<std::size_t>(n, std::numeric_limits<std::int64_t>::max()));
    };
    sql += " LIMIT ? OFFSET ?";
    // An offset without a limit still needs a LIMIT clause, so -1 is bound: no limit, offset 5
    // gives LIMIT -1 OFFSET 5.
    bindings.emplace_back(query.limit ? clamp(*query.limit) : std::int64_t{-1});
    bindings.emplace_back(clamp(query.offset));
  }
  return sql;
}

StoreResult<std::vector<StoredRow>> StoreConnection::fetchRows(const EntitySchema& entity, const RowQuery& query) {
  // The search copy is refreshed before the SQL is built, then the statement is prepared, bound
  // and read in that order.
  prepareSearch(entity, query.predicate);
  std::vector<StoreValue> bindings;
  auto sql = selectSql(entity, query, selectColumns(entity), bindings);
  if (!sql) return sql.error();
  auto statement = connection_.prepare(*sql);
  if (!statement) return statement.error();
  if (auto status = bindAll(*statement, bindings); !status) return status.error();
  return readRows(entity, *statement);
}

StoreResult<std::vector<std::vector<StoreValue>>> StoreConnection::fetchValues(const EntitySchema& entity,
                                                                               const RowQuery& query,
                                                                               std::span<const std::size_t> attributes) {
  // An empty list would leave no column between SELECT and FROM.
  if (attributes.empty()) return invalidQuery(entity);
  std::string columns;
  for (const std::size_t attribute : attributes) {
    if (attribute >= entity.attributes.size()) return invalidQuery(entity);
    if (!columns.empty()) columns += ", ";
    columns += quotedIdentifier(entity.attributes[attribute].name);
  }
  prepareSearch(entity, query.predicate);
  std::vector<StoreValue> bindings;
  auto sql = selectSql(entity, query, columns, bindings);
  if (!sql) return sql.error();
  auto statement = connection_.prepare(*sql);
  if (!statement) return statement.error();
  if (auto status = bindAll(*statement, bindings); !status) return status.error();
  std::vector<std::vector<StoreValue>> rows;
  for (;;) {
    auto stepped = statement->step();
    if (!stepped) return stepped.error();
    if (!*stepped) return rows;
    std::vector<StoreValue> values;
    values.reserve(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      // Here no rowid or UUID is selected, so column i holds attributes[i]. One index may appear
      // more than once and is then read more than once.
      values.push_back(readColumn(*statement, static_cast<int>(i), entity.attributes[attributes[i]].type));
    }
    rows.push_back(std::move(values));
  }
}

StoreResult<std::int64_t> StoreConnection::countRows(const EntitySchema& entity,
                                                     const std::optional<StorePredicate>& predicate) {
  prepareSearch(entity, predicate);
  std::vector<StoreValue> bindings;
  // Counting needs no ordering or limit, so selectSql is not used. The predicate is validated and
  // rendered here in the same way.
  std::string sql = "SELECT COUNT(*) FROM " + quotedIdentifier(entity.name);
  if (predicate) {
    if (!predicate->isValidFor(entity)) return invalidQuery(entity);
    sql += " WHERE " + predicate->sql(entity, bindings);
  }
  auto statement = connection_.prepare(sql);
  if (!statement) return statement.error();
  if (auto status = bindAll(*statement, bindings); !status) return status.error();
  auto stepped = statement->step();
  if (!stepped) return stepped.error();
  // COUNT(*) yields one row. The zero covers only a step that reports done.
  return *stepped ? statement->columnInteger(0) : std::int64_t{0};
}

StoreResult<std::optional<StoredRow>> StoreConnection::fetchRow(const EntitySchema& entity, const std::string& uuid) {
  // No ORDER BY is given: if several rows held the UUID, the first one SQLite returns is kept.
  const std::string sql = "SELECT " + selectColumns(entity) + " FROM " + quotedIdentifier(entity.name) + " WHERE " +
                          quotedIdentifier(kUuidColumn) + " = ?";
  auto statement = connection_.prepare(sql);
  if (!statement) return statement.error();
  if (auto status = statement->bind(1, uuid); !status) return status.error();
  auto rows = readRows(entity, *statement);
  if (!rows) return rows.error();
  if (rows->empty()) return std::optional<StoredRow>{};
  return std::optional<StoredRow>{std::move(rows->front())};
}

StoreResult<std::int64_t> StoreConnection::insertRow(const EntitySchema& entity, const std::string& uuid,
                                                     std::span<const StoreValue> values) {
  std::string columns = quotedIdentifier(kUuidColumn);
  std::string parameters = "?";
  for (const auto& attribute : entity.attributes) {
    columns += ", " + quotedIdentifier(attribute.name);
    parameters += ", ?";
  }
  auto statement = connection_.prepare("INSERT INTO " + quotedIdentifier(entity.name) + " (" + columns +
                                       ") VALUES (" + parameters + ")");
  if (!statement) return statement.error();
  if (auto status = statement->bind(1, uuid); !status) return status.error();
  for (std::size_t i = 0; i < entity.attributes.size(); ++i) {
    // A values span shorter than the attribute list binds NULL for the missing tail, and extra
    // values are ignored. With three attributes and two values, the third is bound NULL. The UUID
    // is parameter 1, and attribute i is parameter i + 2.
    const StoreValue& value = i < values.size() ? values[i] : StoreValue{};
    if (auto status = statement->bind(static_cast<int>(i) + 2, value); !status) return status.error();
  }
  if (auto status = statement->run(); !status) return status.error();
  // This must be read right after run(), on the same connection, before any other insert changes
  // it; the search row is keyed by it.
  const std::int64_t rowId = connection_.lastInsertRowId();
  if (auto status = insertSearchRow(entity, rowId, values); !status) return status.error();
  return rowId;
}

StoreStatus StoreConnection::insertSearchRow(const EntitySchema& entity, std::int64_t rowId,
                                             std::span<const StoreValue> values) {
  // An entity without searchable attributes has no search table to write.
  if (entity.searchableAttributes.empty()) return {};
  std::string columns = "rowid";
  std::string parameters = "?";
  std::vector<StoreValue> bindings{StoreValue{rowId}};
  for (const auto& name : entity.searchableAttributes) {
    // This relies on each name in searchableAttributes being one of the entity's attributes.
    const std::size_t attribute = *entity.attributeIndex(name);
    columns += ", " + quotedIdentifier(name);
    parameters += ", ?";
    bindings.push_back(attribute < values.size() ? searchValue(values[attribute]) : StoreValue{});
    // Only folded strings are recorded; absent values bound as NULL are not.
    noteSearchText(bindings.back());
  }
  auto statement = connection_.prepare("INSERT INTO " + quotedIdentifier(searchTableName(entity.name)) + " (" +
                                       columns + ") VALUES (" + parameters + ")");
  if (!statement) return statement.error();
  if (auto status = bindAll(*statement, bindings); !status) return status;
  return statement->run();
}

StoreStatus StoreConnection::updateRow(const EntitySchema& entity, const std::string& uuid,
                                       std::span<const StoreValue> values, std::span<const std::size_t> attributes) {
  // An empty list writes nothing, not even the search table.
  if (attributes.empty()) return {};
  std::string assignments;
  for (const std::size_t attribute : attributes) {
    // Every index is checked against both the entity and the values before anything is prepared,
    // so a bad index writes nothing.
    if (attribute >= entity.attributes.size() || attribute >= values.size()) return invalidQuery(entity);
    if (!assignments.empty()) assignments += ", ";
    assignments += quotedIdentifier(entity.attributes[attribute].name) + " = ?";
  }
  auto statement = connection_.prepare("UPDATE " + quotedIdentifier(entity.name) + " SET " + assignments +
                                       " WHERE " + quotedIdentifier(kUuidColumn) + " = ?");
  if (!statement) return statement.error();
  int index = 1;
  // With attributes {2, 0}, the SET clause reads c = ?, a = ?, binding values[2] and then
  // values[0], and the UUID goes to parameter 3.
  for (const std::size_t attribute : attributes) {
    if (auto status = statement->bind(index++, values[attribute]); !status) return status;
  }
  if (auto status = statement->bind(index, uuid); !status) return status;
  if (auto status = statement->run(); !status) return status;
  // The search table is updated only after the entity row update succeeds.
  return updateSearchRow(entity, uuid, values, attributes);
}

StoreStatus StoreConnection::updateSearchRow(const EntitySchema& entity, const std::string& uuid,
                                             std::span<const StoreValue> values,
                                             std::span<const std::size_t> attributes) {
  std::string assignments;
  std::vector<StoreValue> bindings;
  for (const std::size_t attribute : attributes) {
    if (!entity.isSearchable(attribute)) continue;
    if (!assignments.empty()) assignments += ", ";
    assignments += quotedIdentifier(entity.attributes[attribute].name) + " = ?";
    bindings.push_back(searchValue(values[attribute]));
    noteSearchText(bindings.back());
  }
  if (assignments.empty()) return {};
  // The UUID comes last because the subquery's placeholder follows all the SET placeholders. When
  // no entity row has this UUID, the subquery yields NULL and rowid = NULL matches nothing.
  bindings.emplace_back(uuid);
  auto statement = connection_.prepare("UPDATE " + quotedIdentifier(searchTableName(entity.name)) + " SET " +
                                       assignments + " WHERE rowid = " + rowIdOfUuid(entity));
  if (!statement) return statement.error();
  if (auto status = bindAll(*statement, bindings); !status) return status;
  return statement->run();
}

StoreStatus StoreConnection::deleteRow(const EntitySchema& entity, const std::string& uuid) {
  // The search row goes first because its rowid is found through the entity row. Deleting the
  // entity row first would leave the subquery nothing to match.
  if (!entity.searchableAttributes.empty()) {
    auto statement = connection_.prepare("DELETE FROM " + quotedIdentifier(searchTableName(entity.name)) +
                                         " WHERE rowid = " + rowIdOfUuid(entity));
    if (!statement) return statement.error();
    if (auto status = statement->bind(1, uuid); !status) return status;
    if (auto status = statement->run(); !status) return status;
  }
  auto statement = connection_.prepare("DELETE FROM " + quotedIdentifier(entity.name) + " WHERE " +
                                       quotedIdentifier(kUuidColumn) + " = ?");
  if (!statement) return statement.error();
  if (auto status = statement->bind(1, uuid); !status) return status;
  return statement->run();
}

void StoreConnection::noteSearchText(const StoreValue& folded) {
  // Only strings are recorded; absent values are NULL and carry no text.
  if (const auto* text = std::get_if<std::string>(&folded)) journal_->add(*text);
}

StoreResult<WriteTransaction> StoreConnection::beginWrite() {
  auto transaction = WriteTransaction::begin(connection_);
  if (!transaction) return transaction.error();
  // Registered only once the transaction is sure to report its end.
  auto write = std::make_shared<std::uint64_t>(0);
  transaction->setOnEnd([journal = journal_, write](bool committed) { journal->endWrite(*write, committed); });
  *write = journal_->beginWrite();
  // SQLite turns defer_foreign_keys off again at each COMMIT or ROLLBACK, so it is set anew inside
  // each write transaction.
  if (auto status = connection_.execute("PRAGMA defer_foreign_keys = ON"); !status) return status.error();
  return transaction;
}

}  // namespace tovalune::platform
