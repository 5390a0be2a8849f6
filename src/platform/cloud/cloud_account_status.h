#pragma once

// The cloud account's status as the account-status query reports it. The numbers are
// the ones written to the log; a backend may report a number not listed here, which
// callers treat like `couldNotDetermine`.

#include <cstdint>

namespace tovalune::platform {

enum class CloudAccountStatus : std::int64_t {
  couldNotDetermine = 0,
  available = 1,
  restricted = 2,
  noAccount = 3,
  temporarilyUnavailable = 4,
};

}  // namespace tovalune::platform
