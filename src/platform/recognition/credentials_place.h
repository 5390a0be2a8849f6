#pragma once

// Where the user set up what a recognition service needs to be used (its API token): a file,
// or an environment variable. When the service refuses it, the windows send the user there.

#include <filesystem>
#include <string>
#include <variant>

namespace tovalune::platform {

struct EnvironmentVariable {
    std::string name;

    bool operator==(const EnvironmentVariable&) const = default;
};

using CredentialsPlace = std::variant<std::filesystem::path, EnvironmentVariable>;

}  // namespace tovalune::platform
