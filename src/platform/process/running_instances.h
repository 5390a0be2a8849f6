#pragma once

// Which other processes run this same program: after a relaunch the new instance waits
// for the old one to quit.

#include <sys/types.h>

#include <optional>
#include <string_view>
#include <vector>

namespace tovalune::platform {

class RunningInstances {
 public:
  virtual ~RunningInstances() = default;

  // The process ids of the other live instances, this process excluded; none when this
  // process cannot tell which program it is.
  virtual std::optional<std::vector<pid_t>> otherInstances() const = 0;
};

// Through /proc: processes whose executable (/proc/PID/exe) is this process's own, other
// than this process, and neither zombies nor dead. Processes of other users, whose
// executable cannot be read, are never counted.
class ProcRunningInstances final : public RunningInstances {
 public:
  std::optional<std::vector<pid_t>> otherInstances() const override;

  // The state letter of a /proc/PID/stat line ('R', 'S', 'Z', ...); none when the line
  // is malformed. The command name in parentheses may itself hold ")" and spaces.
  static std::optional<char> processStateOfStatLine(std::string_view statLine);
};

}  // namespace tovalune::platform
