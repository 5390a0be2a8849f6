#pragma once

// Owning wrappers of an SQLite connection and its prepared statements. Values only ever
// reach SQL through bind(): statement texts are fixed by the program, never built from
// stored or outside text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/store/store_error.h"
#include "platform/store/store_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tovalune::platform {

class SqliteConnection;

class SqliteStatement {
 public:
  // Binds `value` to the 1-based parameter `index`; a list is bound as its JSON text.
  StoreStatus bind(int index, const StoreValue& value);
  // Steps once: true when a row is ready, false when the statement is done.
  StoreResult<bool> step();
  // Steps until done (for statements that return no rows).
  StoreStatus run();
  // Ready to run again with new bindings.
  void reset();

  int columnCount() const;
  bool columnIsNull(int column) const;
  std::int64_t columnInteger(int column) const;
  double columnReal(int column) const;
  std::string columnText(int column) const;

 private:
  friend class SqliteConnection;
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const;
  };
  SqliteStatement(sqlite3* connection, sqlite3_stmt* statement);

  sqlite3* connection_ = nullptr;
  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

class SqliteConnection {
 public:
  // `flags` are SQLite open flags; a failed open releases the handle.
  static StoreResult<SqliteConnection> open(const std::string& filename, int flags);

  // Runs fixed SQL without parameters (schema statements, pragmas, transaction control).
  StoreStatus execute(std::string_view sql);
  StoreResult<SqliteStatement> prepare(std::string_view sql);
  // The first column of the first row of a fixed query, as an integer.
  StoreResult<std::int64_t> queryInteger(std::string_view sql);

  std::int64_t lastInsertRowId() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int changes() const;
  bool isInTransaction() const;

  // An error from the connection's last failure, with `what` in front of SQLite's text.
  StoreError lastError(std::string_view what) const;
  static StoreError errorFor(int resultCode, std::string_view what, std::string_view detail);

  sqlite3* handle() const { return connection_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* connection) const;
  };
  explicit SqliteConnection(sqlite3* connection);

  std::unique_ptr<sqlite3, Closer> connection_;
};

}  // namespace tovalune::platform
