#pragma once

// The directory answers kept in tests/fixtures/directory, built from real answers.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovalune::directory_test {

inline std::filesystem::path directoryFixturePath(std::string_view name) {
  const std::filesystem::path folder = std::filesystem::path(TOVALUNE_TEST_FIXTURES) / "directory";
  return folder / name;
}

inline std::string directoryFixture(std::string_view name) {
  std::ifstream file(directoryFixturePath(name), std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

inline nlohmann::json directoryFixtureJson(std::string_view name) {
  return nlohmann::json::parse(directoryFixture(name));
}

}  // namespace tovalune::directory_test
