#include "platform/store/search_text_presence.h"

#include <memory>
#include <utility>

#include "platform/store/store_schema.h"

namespace tovalune::platform {
namespace {

unsigned int dataVersion(sqlite3* connection) {
  unsigned int version = 0;
  if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) return 0;
  return version;
}

int execute(sqlite3* connection, const char* sql) { return sqlite3_exec(connection, sql, nullptr, nullptr, nullptr); }

// A statement that was stepped and not reset keeps its snapshot even outside a
// transaction; a copy read then would belong to that older snapshot.
bool hasStatementInProgress(sqlite3* connection) {
  for (sqlite3_stmt* statement = sqlite3_next_stmt(connection, nullptr); statement != nullptr;
       statement = sqlite3_next_stmt(connection, statement)) {
    if (sqlite3_stmt_busy(statement) != 0) return true;
  }
  return false;
}

// A read transaction for the span of one refresh; ended however the refresh ends.
class ReadTransaction {
 public:
  explicit ReadTransaction(sqlite3* connection) : connection_(connection) {
    if (execute(connection_, "BEGIN") != SQLITE_OK) connection_ = nullptr;
  }
  ~ReadTransaction() {
    if (connection_ != nullptr) execute(connection_, "COMMIT");
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;
  bool isOpen() const { return connection_ != nullptr; }

 private:
  sqlite3* connection_;
};

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

}  // namespace

SearchTextPresence::SearchTextPresence(std::shared_ptr<SearchTextJournal> journal) : journal_(std::move(journal)) {}

bool SearchTextPresence::isCurrent(sqlite3* connection, Copy& copy) const {
  if (copy.stale) return false;
  // Commits of other connections change the data version, writes of this one (also
  // before they commit) the change count.
  const unsigned int version = dataVersion(connection);
  const auto changes = static_cast<std::uint64_t>(sqlite3_total_changes64(connection));
  if (version == copy.dataVersion && changes == copy.changes) return true;
  const std::uint64_t commits = journal_->commits();
  if (commits == copy.commits) {
    copy.stale = true;
    return false;
  }
  copy.dataVersion = version;
  copy.changes = changes;
  copy.commits = commits;
  return true;
}

int SearchTextPresence::refresh(sqlite3* connection, std::string_view contentTable) {
  if (!isValidIdentifier(contentTable)) return SQLITE_MISUSE;
  if (sqlite3_get_autocommit(connection) == 0 || hasStatementInProgress(connection)) return SQLITE_OK;
  // Taken before the snapshot: every write the snapshot lacks lies after this point.
  const SearchTextJournal::Point point = journal_->point();
  const ReadTransaction transaction(connection);
  if (!transaction.isOpen()) return sqlite3_errcode(connection);
  // The first read starts the snapshot; the data version is this snapshot's from then on.
  if (int result = execute(connection, "SELECT 1 FROM sqlite_schema LIMIT 1"); result != SQLITE_OK) return result;
  auto existing = copies_.find(contentTable);
  if (existing != copies_.end() && isCurrent(connection, existing->second) &&
      journal_->holdsFrom(existing->second.journalFrom)) {
    return SQLITE_OK;
  }
  if (existing != copies_.end()) copies_.erase(existing);
  Copy copy;
  copy.journalFrom = point.position;
  copy.commits = point.commits;
  const int result = readWhole(connection, contentTable, copy);
  if (result == SQLITE_OK) copies_.emplace(std::string(contentTable), std::move(copy));
  return result;
}

int SearchTextPresence::readWhole(sqlite3* connection, std::string_view contentTable, Copy& copy) {
  sqlite3_stmt* prepared = nullptr;
  const std::string sql = "SELECT * FROM " + quotedIdentifier(contentTable);
  int result = sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size()), &prepared, nullptr);
  const std::unique_ptr<sqlite3_stmt, StatementFinalizer> owned(prepared);
  if (result != SQLITE_OK) return result;
  sqlite3_stmt* statement = owned.get();
  const int columns = sqlite3_column_count(statement);
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    // Column 0 is the row id; the folded texts follow, each ended by a zero byte.
    for (int column = 1; column < columns; ++column) {
      const auto* text = sqlite3_column_text(statement, column);
      if (text == nullptr) continue;
      copy.texts.append(reinterpret_cast<const char*>(text),
                        static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
      copy.texts += '\0';
    }
  }
  if (result != SQLITE_DONE) return result;
  copy.dataVersion = dataVersion(connection);
  copy.changes = static_cast<std::uint64_t>(sqlite3_total_changes64(connection));
  return SQLITE_OK;
}

bool SearchTextPresence::mayOccur(sqlite3* connection, std::string_view contentTable, std::string_view foldedNeedle) {
  if (foldedNeedle.empty()) return false;
  auto existing = copies_.find(contentTable);
  if (existing == copies_.end()) return true;
  Copy& copy = existing->second;
  if (!isCurrent(connection, copy)) return true;
  if (copy.texts.find(foldedNeedle) != std::string::npos) return true;
  bool complete = false;
  const bool written = journal_->contains(copy.journalFrom, foldedNeedle, complete);
  if (!complete) {
    copy.stale = true;
    return true;
  }
  return written;
}

}  // namespace tovalune::platform
