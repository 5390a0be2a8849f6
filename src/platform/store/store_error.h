#pragma once

// The error style of the object store: every operation that can fail returns a StoreStatus
// or a StoreResult<T> holding a StoreError. Nothing in the store throws.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tovalune::platform {

enum class StoreErrorCode {
  // The database file or its folder could not be opened or created.
  openFailed,
  // The file is not an SQLite database, or one that this program did not write.
  notAStore,
  // The file was written by a newer version of the program; it was left unchanged.
  newerSchema,
  // The schema given to the store is malformed (a programming error).
  invalidSchema,
  // A write broke a constraint or a trigger refused it.
  constraintViolation,
  // Another connection held the database longer than the busy time-out.
  busy,
  // Any other SQLite failure (I/O, full disk, corruption).
  sqliteFailure,
};

struct StoreError {
  StoreErrorCode code = StoreErrorCode::sqliteFailure;
  // The SQLite result code, or 0 when the error did not come from SQLite.
  int sqliteCode = 0;
  // One sentence for the user (alerts show it) and the log.
  std::string message;

  const std::string& localizedDescription() const { return message; }
};

// Success or a StoreError.
class [[nodiscard]] StoreStatus {
 public:
  StoreStatus() = default;
  StoreStatus(StoreError error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Only when !ok().
  const StoreError& error() const { return *error_; }

 private:
  std::optional<StoreError> error_;
};

// A value or a StoreError.
template <class T>
class [[nodiscard]] StoreResult {
 public:
  StoreResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  StoreResult(StoreError error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only when ok().
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  // By value, so that `for (auto& x : fetch().value())` does not dangle.
  T value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // Only when !ok().
  const StoreError& error() const { return std::get<1>(state_); }
  StoreStatus status() const { return ok() ? StoreStatus() : StoreStatus(error()); }

 private:
  std::variant<T, StoreError> state_;
};

}  // namespace tovalune::platform
