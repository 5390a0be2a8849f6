/*
 * Finds a name for this machine: the first non-empty PRETTY_HOSTNAME value in /etc/machine-info,
 * unquoted, else the kernel host name from gethostname.
 */
#include "recognition/history/local_device_name.h"

#include <unistd.h>

#include <array>
#include <fstream>
#include <string_view>

namespace tovalune::recognition {
namespace {

constexpr const char* kMachineInfoPath = "/etc/machine-info";
constexpr std::string_view kPrettyHostnameKey = "PRETTY_HOSTNAME=";
// HOST_NAME_MAX is 64 on Linux; room for the terminating NUL.
constexpr std::size_t kHostNameBufferSize = 256;

// The value of an environment-style assignment: quotes removed, backslash escapes
// resolved inside double quotes.
std::string unquoted(std::string_view value) {
  // Single quotes are stripped and everything inside is kept literally, with no escapes.
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    return std::string(value.substr(1, value.size() - 2));
  }
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // A backslash makes the next character literal, so "a\"b" yields a"b; a backslash at the
      // very end has nothing after it and is kept.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      result += value[i];
    }
    return result;
  }
  return std::string(value);
}

std::optional<std::string> prettyHostname() {
  // A missing or unreadable file makes getline fail at once, so the result is none.
  std::ifstream file(kMachineInfoPath);
  std::string line;
  while (std::getline(file, line)) {
    if (!std::string_view(line).starts_with(kPrettyHostnameKey)) continue;
    std::string name = unquoted(std::string_view(line).substr(kPrettyHostnameKey.size()));
    if (!name.empty()) return name;
  }
  return std::nullopt;
}

std::optional<std::string> hostname() {
  std::array<char, kHostNameBufferSize> buffer{};
  // Passing one byte less than the zeroed buffer keeps a NUL at the end even if the name fills it;
  // an empty name counts as unset.
  if (gethostname(buffer.data(), buffer.size() - 1) != 0 || buffer[0] == '\0') return std::nullopt;
  return std::string(buffer.data());
}

}  // namespace

std::optional<std::string> localDeviceName() {
  if (auto name = prettyHostname()) return name;
  return hostname();
}

}  // namespace tovalune::recognition
