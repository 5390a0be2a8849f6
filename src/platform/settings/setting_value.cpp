/*
 * Names each alternative of the setting variant through a visitor with one overload per type. It
 * compares the two recursive wrappers as the standard containers they derive from, which in turn
 * compare their elements as variants.
 */
#include "platform/settings/setting_value.h"

namespace tovalune::platform {

namespace {

// std::visit passes the held alternative with its exact type, so each overload matches only its
// own alternative; an int64_t never lands on the bool or double overload.
struct TypeName {
    std::string_view operator()(bool) const { return "bool"; }
    std::string_view operator()(std::int64_t) const { return "integer"; }
    std::string_view operator()(double) const { return "double"; }
    std::string_view operator()(const std::string&) const { return "text"; }
    std::string_view operator()(const SettingData&) const { return "data"; }
    std::string_view operator()(const SettingDate&) const { return "date"; }
    std::string_view operator()(const SettingList&) const { return "list"; }
    std::string_view operator()(const SettingDictionary&) const { return "dictionary"; }
};

}  // namespace

std::string_view settingTypeName(const SettingValue& value) { return std::visit(TypeName{}, value); }

bool operator==(const SettingList& left, const SettingList& right) {
    // The casts select the vector's own operator==; comparing the wrappers directly would call
    // this function again.
    return static_cast<const std::vector<SettingValue>&>(left) == static_cast<const std::vector<SettingValue>&>(right);
}

bool operator==(const SettingDictionary& left, const SettingDictionary& right) {
    using Map = std::map<std::string, SettingValue>;
    // The same holds for the map: the cast reaches the standard comparison of keys and values.
    return static_cast<const Map&>(left) == static_cast<const Map&>(right);
}

}  // namespace tovalune::platform
