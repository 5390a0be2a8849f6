#pragma once

// The store's identifier of one record: its entity and a UUID given when the record is
// made. It never changes, also not when the record is saved, so windows can compare and
// select records by it across fetches and contexts.

#include <compare>
#include <cstddef>
#include <functional>
#include <string>

namespace tovalune::platform {

struct PersistentIdentifier {
  std::string entityName;
  std::string uuid;

  // "<entity>/<UUID>", for logs.
  std::string toString() const { return entityName + "/" + uuid; }

  friend bool operator==(const PersistentIdentifier&, const PersistentIdentifier&) = default;
  friend auto operator<=>(const PersistentIdentifier&, const PersistentIdentifier&) = default;
};

// A new random (version 4) UUID in upper-case text form.
std::string makeUuidString();

}  // namespace tovalune::platform

template <>
struct std::hash<tovalune::platform::PersistentIdentifier> {
  std::size_t operator()(const tovalune::platform::PersistentIdentifier& id) const noexcept {
    return std::hash<std::string>()(id.uuid) ^ (std::hash<std::string>()(id.entityName) << 1);
  }
};
