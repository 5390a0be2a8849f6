#pragma once

// What a second start of the program asks the running instance to show, by its name on
// the bus ("menu"). Only names listed here are acted upon.

#include <optional>
#include <string_view>

namespace tovalune::platform {

enum class InstanceRequest { menu };

std::string_view instanceRequestName(InstanceRequest request);
// None for any text that is not exactly one of the names.
std::optional<InstanceRequest> parseInstanceRequest(std::string_view name);

}  // namespace tovalune::platform
