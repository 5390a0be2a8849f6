#pragma once

// A write transaction: BEGIN IMMEDIATE takes the write lock up front, so a busy store
// waits out the busy time-out instead of failing later with SQLITE_BUSY_SNAPSHOT.
// Rolled back when it goes away without commit().

#include <functional>

#include "platform/store/sqlite_connection.h"
#include "platform/store/store_error.h"

namespace tovalune::platform {

class WriteTransaction {
 public:
  static StoreResult<WriteTransaction> begin(SqliteConnection& connection);

  WriteTransaction(WriteTransaction&& other) noexcept;
  WriteTransaction& operator=(WriteTransaction&&) = delete;
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  ~WriteTransaction();

  // After a failed commit the transaction is rolled back.
  StoreStatus commit();
  // Called once when the transaction ends: with true after its commit.
  void setOnEnd(std::function<void(bool committed)> onEnd) { onEnd_ = std::move(onEnd); }

 private:
  explicit WriteTransaction(SqliteConnection& connection) : connection_(&connection) {}
  void rollback() noexcept;
  void end(bool committed) noexcept;

  SqliteConnection* connection_;
  std::function<void(bool committed)> onEnd_;
};

}  // namespace tovalune::platform
