#pragma once

// One connection to an object store and the row operations the model context builds on.
// A connection belongs to one thread at a time. Rows are addressed by their UUID; their
// values are in the entity's attribute order.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/store/search_text_journal.h"
#include "platform/store/search_text_presence.h"
#include "platform/store/sqlite_connection.h"
#include "platform/store/store_predicate.h"
#include "platform/store/store_schema.h"
#include "platform/store/write_transaction.h"

namespace tovalune::platform {

struct StoredRow {
  // SQLite's rowid: the order in which rows were inserted; ties in every sort are
  // broken by it, so fetches are repeatable.
  std::int64_t rowId = 0;
  std::string uuid;
  std::vector<StoreValue> values;
};

struct RowQuery {
  std::optional<StorePredicate> predicate;
  std::vector<StoreSortDescriptor> sortBy;
  std::optional<std::size_t> limit;
  std::size_t offset = 0;
};

class StoreConnection {
 public:
  // `searchTexts` is the copy of the search texts the connection's search function
  // answers from; `journal` the store's record of what its connections write there.
  StoreConnection(SqliteConnection connection, std::shared_ptr<const StoreSchema> schema,
                  std::shared_ptr<SearchTextPresence> searchTexts, std::shared_ptr<SearchTextJournal> journal);

  const StoreSchema& schema() const { return *schema_; }

  StoreResult<std::vector<StoredRow>> fetchRows(const EntitySchema& entity, const RowQuery& query);
  // Only the listed attributes of each matching row, in that order: for reading many
  // rows at once where objects are not needed.
  StoreResult<std::vector<std::vector<StoreValue>>> fetchValues(const EntitySchema& entity, const RowQuery& query,
                                                                std::span<const std::size_t> attributes);
  StoreResult<std::int64_t> countRows(const EntitySchema& entity, const std::optional<StorePredicate>& predicate);
  StoreResult<std::optional<StoredRow>> fetchRow(const EntitySchema& entity, const std::string& uuid);

  // Inside a write transaction. Returns the new row's rowid.
  StoreResult<std::int64_t> insertRow(const EntitySchema& entity, const std::string& uuid,
                                      std::span<const StoreValue> values);
  // Writes the listed attributes; a row that no longer exists is left alone.
  StoreStatus updateRow(const EntitySchema& entity, const std::string& uuid, std::span<const StoreValue> values,
                        std::span<const std::size_t> attributes);
  StoreStatus deleteRow(const EntitySchema& entity, const std::string& uuid);

  // BEGIN IMMEDIATE, with foreign keys checked at commit so rows can be written in any
  // order within the transaction.
  StoreResult<WriteTransaction> beginWrite();

  SqliteConnection& sqlite() { return connection_; }

 private:
  StoreResult<std::vector<StoredRow>> readRows(const EntitySchema& entity, SqliteStatement& statement);
  // The search table follows every write of a searchable entity's rows; a trigger
  // cannot do it, since the store does not trust its schema with virtual tables.
  StoreStatus insertSearchRow(const EntitySchema& entity, std::int64_t rowId, std::span<const StoreValue> values);
  StoreStatus updateSearchRow(const EntitySchema& entity, const std::string& uuid, std::span<const StoreValue> values,
                              std::span<const std::size_t> attributes);
  // Brings the copy of the search texts up to date before a query that searches them;
  // a query without a current copy is still right, only slower.
  void prepareSearch(const EntitySchema& entity, const std::optional<StorePredicate>& predicate);
  // A folded text written to a search table, for the other connections' copies.
  void noteSearchText(const StoreValue& folded);
  static StoreResult<std::string> selectSql(const EntitySchema& entity, const RowQuery& query,
                                            const std::string& columns, std::vector<StoreValue>& bindings);

  SqliteConnection connection_;
  std::shared_ptr<const StoreSchema> schema_;
  std::shared_ptr<SearchTextPresence> searchTexts_;
  std::shared_ptr<SearchTextJournal> journal_;
};

}  // namespace tovalune::platform
