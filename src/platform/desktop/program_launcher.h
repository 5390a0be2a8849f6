#pragma once

// Starts another program that outlives this one (the relaunch after a sync change). Never
// through a shell: the arguments go as a list. Main thread only.

#include <optional>
#include <string>
#include <vector>

namespace tovalune::platform {

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;

    // The failure's description; none once the program was started.
    virtual std::optional<std::string> startDetached(const std::string& program,
                                                     const std::vector<std::string>& arguments) = 0;
};

class DetachedProcessLauncher final : public ProgramLauncher {
public:
    std::optional<std::string> startDetached(const std::string& program,
                                             const std::vector<std::string>& arguments) override;
};

} // namespace tovalune::platform
