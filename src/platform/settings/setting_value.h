#pragma once

// The typed values a setting can hold. The type is part of the value: a stored integer never
// reads back as a double or a text.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovalune::platform {

struct SettingList;
struct SettingDictionary;

using SettingData = std::vector<std::uint8_t>;
using SettingDate = std::chrono::system_clock::time_point;
using SettingValue = std::variant<bool, std::int64_t, double, std::string, SettingData, SettingDate,
                                  SettingList, SettingDictionary>;

// Wrappers make the variant recursive; they behave as the container they derive from.
// Equality is defined out of line, where both wrappers are complete types.
struct SettingList : std::vector<SettingValue> {
    using std::vector<SettingValue>::vector;
    friend bool operator==(const SettingList&, const SettingList&);
};

struct SettingDictionary : std::map<std::string, SettingValue> {
    using std::map<std::string, SettingValue>::map;
    friend bool operator==(const SettingDictionary&, const SettingDictionary&);
};

// "bool", "integer", "double", "text", "data", "date", "list" or "dictionary".
std::string_view settingTypeName(const SettingValue& value);

}  // namespace tovalune::platform
