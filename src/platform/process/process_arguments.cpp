/*
 * Reads this process's argument list from /proc/self/cmdline, splitting it at NUL bytes, and
 * answers whether an environment variable is set.
 */
#include "platform/process/process_arguments.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tovalune::platform {

std::vector<std::string> currentProcessArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  // An unreadable file yields an empty list rather than an error.
  if (!file) return {};
  const std::string contents{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // Each argument ends in a NUL.
  std::vector<std::string> arguments;
  std::string::size_type start = 0;
  while (start < contents.size()) {
    auto end = contents.find('\0', start);
    if (end == std::string::npos) end = contents.size();
    arguments.emplace_back(contents, start, end - start);
    // For "app\0--x\0", the trailing NUL moves start to the end, so no empty last argument is
    // added; a missing final NUL still takes the rest as one argument.
    start = end + 1;
  }
  return arguments;
}

bool environmentContains(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace tovalune::platform
