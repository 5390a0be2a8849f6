/*
 * Owns an SQLite write transaction from BEGIN IMMEDIATE until commit() or rollback(), and the
 * destructor rolls back whatever is still open. A null connection_ marks the transaction as ended,
 * so later commit() or rollback() calls do nothing. onEnd_, if set, runs once with whether the
 * transaction committed.
 */
#include "platform/store/write_transaction.h"

#include <utility>

namespace tovalune::platform {

StoreResult<WriteTransaction> WriteTransaction::begin(SqliteConnection& connection) {
  if (auto status = connection.execute("BEGIN IMMEDIATE"); !status) return status.error();
  return WriteTransaction(connection);
}

WriteTransaction::WriteTransaction(WriteTransaction&& other) noexcept
    : connection_(other.connection_), onEnd_(std::move(other.onEnd_)) {
  // The moved-from object is left ended, so its destructor does not roll back.
  other.connection_ = nullptr;
  other.onEnd_ = nullptr;
}

WriteTransaction::~WriteTransaction() { rollback(); }

StoreStatus WriteTransaction::commit() {
  if (connection_ == nullptr) return {};
  auto status = connection_->execute("COMMIT");
  // A failed COMMIT rolls back and reports end(false) before returning its error.
  if (!status) {
    rollback();
    return status;
  }
  connection_ = nullptr;
  end(true);
  return status;
}

void WriteTransaction::rollback() noexcept {
  if (connection_ == nullptr) return;
  // SQLite may already have rolled back on its own (after some I/O errors).
  if (connection_->isInTransaction()) (void)connection_->execute("ROLLBACK");
  connection_ = nullptr;
  end(false);
}

void WriteTransaction::end(bool committed) noexcept {
  if (!onEnd_) return;
  auto onEnd = std::exchange(onEnd_, nullptr);
  onEnd(committed);
}

}  // namespace tovalune::platform
