#pragma once

// Replaces a file's contents all at once: readers see the old file or the new one, never a
// half-written one, also after a crash.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovalune::platform {

// Writes a temporary file beside `path` (mode 0600), syncs it and renames it over `path`.
// Creates a missing parent folder with mode 0700. Returns a description of the failure, or
// none on success; a failure leaves `path` as it was and removes the temporary file.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace tovalune::platform
