#pragma once

// Dates as the user's locale writes them (ICU's default locale and time zone).

#include <chrono>
#include <string>

namespace tovalune::text {

// The medium date style and the short time style: "12 Mar 2025, 14:05" in en_GB.
std::string mediumDateShortTime(std::chrono::sys_time<std::chrono::microseconds> moment);

}  // namespace tovalune::text
