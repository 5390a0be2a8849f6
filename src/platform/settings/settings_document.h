#pragma once

// The settings file's text: one JSON object whose members are {"type": ..., "value": ...},
// so each value keeps its type across a restart.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings/setting_value.h"

namespace tovalune::platform {

using SettingsMap = std::map<std::string, SettingValue, std::less<>>;

struct SettingsDocument {
    SettingsMap values;
    // Why the text, or some of its entries, could not be read; absent when all was read.
    std::optional<std::string> problem;
};

// Text that is not valid UTF-8 is written with U+FFFD in its place.
std::string encodeSettingsDocument(const SettingsMap& values);

// Never throws: unreadable text gives no values and a problem; unreadable entries are left
// out and named in the problem.
SettingsDocument decodeSettingsDocument(std::string_view text);

}  // namespace tovalune::platform
