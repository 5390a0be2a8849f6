#pragma once

// The directory answers kept in tests/fixtures/directory, built from real answers.

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovalune::directory_test {

inline std::string directoryFixture(std::string_view name) {
  std::ifstream file(std::string(TOVALUNE_DIRECTORY_FIXTURES) + "/" + std::string(name), std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

inline nlohmann::json directoryFixtureJson(std::string_view name) {
  return nlohmann::json::parse(directoryFixture(name));
}

}  // namespace tovalune::directory_test
