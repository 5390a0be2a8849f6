#pragma once

// Folders made for the user's own files: the XDG base directories and what the program keeps
// in them. Whatever is created here is 0700, as the base-directory rules ask; nothing that
// already exists is touched.

#include <filesystem>
#include <system_error>

namespace tovalune::platform {

// Creates `folder` and each missing folder above it with mode 0700; folders that exist keep
// their mode. An empty error when `folder` is a folder afterwards (a link to one counts).
std::error_code createPrivateFolders(const std::filesystem::path& folder);

} // namespace tovalune::platform
