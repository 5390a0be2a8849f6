/*
 * Wraps the SQLite C API in owning handles that report failures as StoreError values. A connection
 * prepares statements, and each statement keeps the raw connection only to read error messages, so
 * it must not outlive that connection. Every failure passes through errorFor, which maps SQLite's
 * result code to a StoreErrorCode and builds a capitalised message that ends in a full stop.
 */
#include "platform/store/sqlite_connection.h"

#include <sqlite3.h>

#include <limits>
#include <type_traits>

namespace tovalune::platform {
namespace {

StoreErrorCode codeFor(int resultCode) {
  // Extended codes, turned on at open, keep the primary code in the low byte, so every constraint
  // kind maps to constraintViolation.
  switch (resultCode & 0xff) {
    case SQLITE_CONSTRAINT:
      return StoreErrorCode::constraintViolation;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StoreErrorCode::busy;
    case SQLITE_NOTADB:
      return StoreErrorCode::notAStore;
    case SQLITE_CANTOPEN:
      return StoreErrorCode::openFailed;
    default:
      return StoreErrorCode::sqliteFailure;
  }
}

}  // namespace

// --- SqliteStatement ---

void SqliteStatement::Finalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

SqliteStatement::SqliteStatement(sqlite3* connection, sqlite3_stmt* statement)
    : connection_(connection), statement_(statement) {}

StoreStatus SqliteStatement::bind(int index, const StoreValue& value) {
  sqlite3_stmt* statement = statement_.get();
  const int result = std::visit(
      [&](const auto& v) -> int {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          return sqlite3_bind_null(statement, index);
        } else if constexpr (std::is_same_v<V, std::int64_t>) {
          return sqlite3_bind_int64(statement, index, v);
        } else if constexpr (std::is_same_v<V, double>) {
          return sqlite3_bind_double(statement, index, v);
        } else if constexpr (std::is_same_v<V, std::string>) {
          // SQLITE_TRANSIENT makes SQLite copy the bytes. The list branch below needs this because
          // its encoded text is a local that dies with the lambda.
          return sqlite3_bind_text64(statement, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
          const std::string text = encodeTextList(v);
          return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
      },
      value);
  if (result != SQLITE_OK) {
    return SqliteConnection::errorFor(result, "could not bind a value", sqlite3_errmsg(connection_));
  }
  return {};
}

StoreResult<bool> SqliteStatement::step() {
  // A row gives true and completion gives false. Anything else, such as SQLITE_BUSY, becomes an
  // error carrying the connection's message.
  const int result = sqlite3_step(statement_.get());
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  return SqliteConnection::errorFor(result, "the store could not be read or written", sqlite3_errmsg(connection_));
}

StoreStatus SqliteStatement::run() {
  // Steps until done and throws away any rows, so it suits statements whose output is not needed.
  for (;;) {
    auto stepped = step();
    if (!stepped) return stepped.error();
    if (!*stepped) return {};
  }
}

void SqliteStatement::reset() {
  // Rewinds the statement for another run and sets every parameter back to NULL, keeping the
  // compiled statement.
  sqlite3_reset(statement_.get());
  sqlite3_clear_bindings(statement_.get());
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(statement_.get()); }

bool SqliteStatement::columnIsNull(int column) const {
  return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::columnInteger(int column) const {
  return sqlite3_column_int64(statement_.get(), column);
}

double SqliteStatement::columnReal(int column) const { return sqlite3_column_double(statement_.get(), column); }

std::string SqliteStatement::columnText(int column) const {
  // The text is fetched before its byte count so that the count matches the text form. NULL gives
  // an empty string; use columnIsNull to tell NULL from ''.
  const auto* text = sqlite3_column_text(statement_.get(), column);
  const int size = sqlite3_column_bytes(statement_.get(), column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

// --- SqliteConnection ---

void SqliteConnection::Closer::operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }

SqliteConnection::SqliteConnection(sqlite3* connection) : connection_(connection) {}

StoreResult<SqliteConnection> SqliteConnection::open(const std::string& filename, int flags) {
  sqlite3* raw = nullptr;
  const int result = sqlite3_open_v2(filename.c_str(), &raw, flags, nullptr);
  SqliteConnection connection(raw);  // owns the handle even when the open failed
  if (result != SQLITE_OK) {
    // Uses the handle's own message when there is a handle, and the generic text for the code when
    // there is none.
    const std::string detail = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(result);
    StoreError error = errorFor(result, "the store could not be opened", detail);
    // Whatever SQLite's code, a failed open is reported as openFailed; the raw code stays in the
    // error.
    error.code = StoreErrorCode::openFailed;
    return error;
  }
  sqlite3_extended_result_codes(raw, 1);
  return connection;
}

StoreStatus SqliteConnection::execute(std::string_view sql) {
  auto statement = prepare(sql);
  if (!statement) return statement.error();
  return statement->run();
}

StoreResult<SqliteStatement> SqliteConnection::prepare(std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  // sqlite3_prepare_v2 takes the length as an int, so longer text is refused before the cast could
  // wrap.
  if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return StoreError{StoreErrorCode::sqliteFailure, SQLITE_TOOBIG, "a store statement is too long"};
  }
  const int result = sqlite3_prepare_v2(connection_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  // Wrapped before the result is checked, so whatever handle came back is finalised by the owner.
  SqliteStatement statement(connection_.get(), raw);
  if (result != SQLITE_OK) return lastError("the store could not be read or written");
  return statement;
}

StoreResult<std::int64_t> SqliteConnection::queryInteger(std::string_view sql) {
  auto statement = prepare(sql);
  if (!statement) return statement.error();
  auto stepped = statement->step();
  if (!stepped) return stepped.error();
  // A query with no row yields 0, the same as a row that holds 0.
  if (!*stepped) return std::int64_t{0};
  return statement->columnInteger(0);
}

std::int64_t SqliteConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(connection_.get()); }

int SqliteConnection::changes() const { return sqlite3_changes(connection_.get()); }

// SQLite is in autocommit mode exactly when no transaction is open.
bool SqliteConnection::isInTransaction() const { return sqlite3_get_autocommit(connection_.get()) == 0; }

StoreError SqliteConnection::lastError(std::string_view what) const {
  return errorFor(sqlite3_extended_errcode(connection_.get()), what, sqlite3_errmsg(connection_.get()));
}

// Worked: "could not bind a value" with detail "datatype mismatch" gives "Could not bind a value:
// datatype mismatch."; an empty detail leaves only the capitalised what, with a full stop added.
StoreError SqliteConnection::errorFor(int resultCode, std::string_view what, std::string_view detail) {
  std::string message(what);
  if (!detail.empty()) {
    message += ": ";
    message += detail;
  }
  if (!message.empty() && message.back() != '.') message += '.';
  if (!message.empty() && message.front() >= 'a' && message.front() <= 'z') {
    message.front() = static_cast<char>(message.front() - 'a' + 'A');
  }
  return StoreError{codeFor(resultCode), resultCode, std::move(message)};
}

}  // namespace tovalune::platform
