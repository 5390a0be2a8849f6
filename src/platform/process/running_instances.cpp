/*
 * Lists other live processes running the same executable by walking /proc. otherInstances()
 * resolves this process's own exe link, then for each numeric /proc entry compares that process's
 * exe link to it and checks its stat state letter, skipping entries that vanish or cannot be read
 * while being scanned.
 */
#include "platform/process/running_instances.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace tovalune::platform {
namespace {

// Only whole, positive decimal names are pids; "self", "net" or "0" yield none.
std::optional<pid_t> pidOfEntryName(std::string_view name) {
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
  return pid;
}

bool isLive(const std::filesystem::path& processFolder) {
  std::ifstream file(processFolder / "stat");
  std::string line;
  // A process can exit between listing and reading, so a missing stat counts as not live.
  if (!file || !std::getline(file, line)) return false;  // gone meanwhile
  const auto state = ProcRunningInstances::processStateOfStatLine(line);
  // Z: zombie, X (and x on old kernels): dead.
  return state && *state != 'Z' && *state != 'X' && *state != 'x';
}

}  // namespace

std::optional<char> ProcRunningInstances::processStateOfStatLine(std::string_view statLine) {
  // The last ")" ends the command name, which may itself contain ")"; in "42 (bash) S 1" it sits
  // at 8, 9 holds the space and 10 holds 'S'.
  const auto close = statLine.rfind(')');
  if (close == std::string_view::npos || close + 2 >= statLine.size() || statLine[close + 1] != ' ') {
    return std::nullopt;
  }
  return statLine[close + 2];
}

std::optional<std::vector<pid_t>> ProcRunningInstances::otherInstances() const {
  std::error_code error;
  const std::filesystem::path ownExecutable = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without its own executable path there is nothing to compare against, so the answer is none
  // rather than an empty list.
  if (error || ownExecutable.empty()) return std::nullopt;
  const pid_t ownPid = ::getpid();

  std::vector<pid_t> others;
  std::filesystem::directory_iterator entries("/proc", error);
  if (error) return std::nullopt;
  for (const auto& entry : entries) {
    const auto pid = pidOfEntryName(entry.path().filename().native());
    if (!pid || *pid == ownPid) continue;
    std::error_code linkError;
    const auto executable = std::filesystem::read_symlink(entry.path() / "exe", linkError);
    // A link that cannot be read, such as another user's process, is skipped, as is any other
    // executable.
    if (linkError || executable != ownExecutable) continue;
    if (isLive(entry.path())) others.push_back(*pid);
  }
  return others;
}

}  // namespace tovalune::platform
