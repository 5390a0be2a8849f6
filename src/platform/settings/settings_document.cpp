/*
 * Turns a map of settings into a JSON object and back. Every value, nested ones too, is tagged as
 * an object with a type name and a payload, so the type survives the round trip. Encoding visits
 * the variant: doubles JSON cannot hold become texts, data becomes base64, and dates become ISO
 * 8601 texts. Decoding parses without exceptions, then decodes each top-level entry on its own. An
 * entry that fails is left out and named in the problem text, while readable entries are still
 * returned. A failure of the whole file returns no values, only a problem.
 */
#include "platform/settings/settings_document.h"

#include <QByteArray>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/settings/iso8601_date.h"

namespace tovalune::platform {

namespace {

using nlohmann::json;

// Lists and dictionaries we write are rarely nested at all; the bound keeps a damaged or
// hand-made file from exhausting the stack while it is decoded.
constexpr int kMaxNestingDepth = 64;

// Declared ahead because ValueEncoder calls it for each list and dictionary item.
json encodeValue(const SettingValue& value);

// For example, the integer 5 becomes {"type": "integer", "value": 5}.
json tagged(const SettingValue& value, json payload) {
    return json{{"type", std::string(settingTypeName(value))}, {"value", std::move(payload)}};
}

// JSON has no NaN or infinities; they are kept as texts.
json encodeDouble(double number) {
    if (std::isnan(number)) {
        return "nan";
    }
    if (std::isinf(number)) {
        return number > 0 ? "inf" : "-inf";
    }
    // Finite numbers are stored as ordinary JSON numbers.
    return number;
}

std::optional<double> decodeDouble(const json& payload) {
    if (payload.is_number()) {
        // Any JSON number is accepted here, an integer literal too, so a hand-edited 3 still reads
        // as a double.
        return payload.get<double>();
    }
    if (payload == "nan") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (payload == "inf") {
        return std::numeric_limits<double>::infinity();
    }
    if (payload == "-inf") {
        return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

std::string encodeBase64(const SettingData& data) {
    const QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    return bytes.toBase64().toStdString();
}

std::optional<SettingData> decodeBase64(const std::string& text) {
    // Abort mode makes malformed base64 give none, instead of whatever bytes could be decoded.
    const auto result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        return std::nullopt;
    }
    const QByteArray& bytes = *result;
    return SettingData(bytes.begin(), bytes.end());
}

struct ValueEncoder {
    json operator()(bool flag) const { return flag; }
    json operator()(std::int64_t number) const { return number; }
    json operator()(double number) const { return encodeDouble(number); }
    json operator()(const std::string& text) const { return text; }
    json operator()(const SettingData& data) const { return encodeBase64(data); }
    json operator()(const SettingDate& date) const { return formatIso8601(date); }
    json operator()(const SettingList& list) const {
        json items = json::array();
        for (const SettingValue& item : list) {
            items.push_back(encodeValue(item));
        }
        return items;
    }
    json operator()(const SettingDictionary& dictionary) const {
        json members = json::object();
        for (const auto& [key, item] : dictionary) {
            members[key] = encodeValue(item);
        }
        return members;
    }
};

json encodeValue(const SettingValue& value) { return tagged(value, std::visit(ValueEncoder{}, value)); }

std::optional<SettingValue> decodeValue(const json& entry, int depth) {
    // Top-level entries start at depth 0 and each list or dictionary adds one, so at most 65
    // levels are decoded.
    if (depth > kMaxNestingDepth || !entry.is_object()) {
        return std::nullopt;
    }
    const auto typeField = entry.find("type");
    const auto valueField = entry.find("value");
    if (typeField == entry.end() || valueField == entry.end() || !typeField->is_string()) {
        return std::nullopt;
    }
    const std::string& type = typeField->get_ref<const std::string&>();
    const json& payload = *valueField;

    // Each type accepts only its own payload kind; a mismatch, such as a text tagged integer,
    // falls through to none at the end.
    if (type == "bool" && payload.is_boolean()) {
        return SettingValue{payload.get<bool>()};
    }
    if (type == "integer" && payload.is_number_integer()) {
        // The parser keeps large positive numbers as unsigned; one above the int64_t maximum would
        // not fit, so it is refused.
        if (payload.is_number_unsigned() &&
            payload.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return SettingValue{payload.get<std::int64_t>()};
    }
    // The payload kind is not checked here, because decodeDouble takes numbers as well as the
    // three special texts.
    if (type == "double") {
        if (const auto number = decodeDouble(payload)) {
            return SettingValue{*number};
        }
        return std::nullopt;
    }
    if (type == "text" && payload.is_string()) {
        return SettingValue{payload.get<std::string>()};
    }
    if (type == "data" && payload.is_string()) {
        if (auto data = decodeBase64(payload.get_ref<const std::string&>())) {
            return SettingValue{std::move(*data)};
        }
        return std::nullopt;
    }
    if (type == "date" && payload.is_string()) {
        if (const auto date = parseIso8601(payload.get_ref<const std::string&>())) {
            return SettingValue{*date};
        }
        return std::nullopt;
    }
    if (type == "list" && payload.is_array()) {
        SettingList list;
        for (const json& item : payload) {
            auto decoded = decodeValue(item, depth + 1);
            if (!decoded) {
                // One unreadable item makes the whole list unreadable, so the key is reported
                // instead of being half kept.
                return std::nullopt;
            }
            list.push_back(std::move(*decoded));
        }
        return SettingValue{std::move(list)};
    }
    if (type == "dictionary" && payload.is_object()) {
        SettingDictionary dictionary;
        for (const auto& [key, item] : payload.items()) {
            auto decoded = decodeValue(item, depth + 1);
            // The same all-or-nothing rule applies to dictionary members.
            if (!decoded) {
                return std::nullopt;
            }
            dictionary.emplace(key, std::move(*decoded));
        }
        return SettingValue{std::move(dictionary)};
    }
    return std::nullopt;
}

}  // namespace

std::string encodeSettingsDocument(const SettingsMap& values) {
    json document = json::object();
    for (const auto& [key, value] : values) {
        document[key] = encodeValue(value);
    }
    // Two-space indentation, non-ASCII left unescaped, and invalid UTF-8 in a text is replaced
    // instead of throwing; a final newline ends the file.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

SettingsDocument decodeSettingsDocument(std::string_view text) {
    SettingsDocument result;
    // With exceptions off, a parse error yields a discarded value, which is checked next.
    const json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        result.problem = "the settings file is not valid JSON";
        return result;
    }
    if (!document.is_object()) {
        result.problem = "the settings file does not hold a JSON object";
        return result;
    }
    std::string unreadableKeys;
    for (const auto& [key, entry] : document.items()) {
        if (auto value = decodeValue(entry, 0)) {
            result.values.emplace(key, std::move(*value));
        } else {
            // Keys are joined with commas: failing keys a and b give "unreadable settings entries:
            // a, b".
            unreadableKeys += unreadableKeys.empty() ? "" : ", ";
            unreadableKeys += key;
        }
    }
    if (!unreadableKeys.empty()) {
        result.problem = "unreadable settings entries: " + unreadableKeys;
    }
    return result;
}

}  // namespace tovalune::platform
