#pragma once

// Dates in the settings file: UTC, "2024-05-01T12:34:56.123456789Z", exact to the
// nanosecond so a stored date reads back equal.

#include <optional>
#include <string>
#include <string_view>

#include "platform/settings/setting_value.h"

namespace tovalune::platform {

std::string formatIso8601(SettingDate date);

// Accepts what formatIso8601 writes, also with 0 to 9 fractional digits; anything else,
// or a date outside the clock's range, gives none.
std::optional<SettingDate> parseIso8601(std::string_view text);

}  // namespace tovalune::platform
