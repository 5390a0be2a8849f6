/*
 * Maps each InstanceRequest to its name and back through the one table kNames, scanning it in
 * order.
 */
#include "platform/instance/instance_request.h"

#include <array>
#include <utility>

namespace tovalune::platform {
namespace {

constexpr std::array<std::pair<InstanceRequest, std::string_view>, 1> kNames{{
    {InstanceRequest::menu, "menu"},
}};

}  // namespace

std::string_view instanceRequestName(InstanceRequest request) {
  for (const auto& [each, name] : kNames) {
    if (each == request) return name;
  }
  // An unlisted request gives an empty name; parseInstanceRequest gives nullopt for unknown names.
  return {};
}

std::optional<InstanceRequest> parseInstanceRequest(std::string_view name) {
  for (const auto& [each, eachName] : kNames) {
    if (eachName == name) return each;
  }
  return std::nullopt;
}

}  // namespace tovalune::platform
