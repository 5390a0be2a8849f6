#pragma once

// Stored dates: microseconds since 1970-01-01T00:00:00Z in a signed 64-bit count, which
// reaches from before the year 1 to beyond the year 200000. The system clock's
// nanosecond time_point cannot hold the "distant past" that records default to, so
// records use this type and callers convert a clock reading with toStoreDate().

#include <chrono>

namespace tovalune::platform {

using StoreDate = std::chrono::sys_time<std::chrono::microseconds>;

// 0001-01-01T00:00:00Z: the default of date attributes that have not been set.
inline constexpr StoreDate kDistantPast{std::chrono::sys_days{std::chrono::year{1} / 1 / 1}};

// Truncates to whole microseconds (toward the past).
constexpr StoreDate toStoreDate(std::chrono::system_clock::time_point time) {
  return std::chrono::floor<std::chrono::microseconds>(time);
}

}  // namespace tovalune::platform
