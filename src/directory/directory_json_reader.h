#pragma once

// Reads one element of a directory answer key by key. The first key that breaks its
// rule is remembered, so the error names it; later reads are ignored. A required key
// must be present and non-null; an optional one may be missing or null.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovalune {

class DirectoryJsonReader {
 public:
  explicit DirectoryJsonReader(const nlohmann::json& element);

  std::string text(std::string_view key);
  std::optional<std::string> optionalText(std::string_view key);
  // A whole JSON number within the signed 64-bit range: 128 and 128.0, not 128.5,
  // true or "128".
  std::int64_t integer(std::string_view key);
  std::optional<std::int64_t> optionalInteger(std::string_view key);

  bool ok() const { return !failure_; }
  // "\"bitrate\" is not an integer" for the first failure; empty while ok.
  const std::string& failure() const;

 private:
  const nlohmann::json* value(std::string_view key, bool required);
  void fail(std::string_view key, std::string_view problem);

  const nlohmann::json* element_ = nullptr;
  std::optional<std::string> failure_;
};

}  // namespace tovalune
