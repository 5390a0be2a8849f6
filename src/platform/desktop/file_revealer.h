#pragma once

// Shows a file selected in the user's file manager. Main thread only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tovalune::platform {

class FileRevealer {
public:
    using Completion = std::function<void(bool shown)>;

    virtual ~FileRevealer() = default;

    // Asks the file manager to show `file`; `done` runs later on the main thread with
    // whether it accepted. `activationToken`: the desktop's token that lets the file
    // manager come to the front; none: it starts without.
    virtual void reveal(const std::filesystem::path& file, const std::optional<std::string>& activationToken,
                        Completion done) = 0;
};

} // namespace tovalune::platform
