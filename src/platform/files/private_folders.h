#pragma once

// Folders made for the user's own files: the XDG base directories and what the program keeps
// in them. Whatever is created here is 0700, as the base-directory rules ask; nothing that
// already exists is touched.

#include <filesystem>
#include <optional>
#include <system_error>

namespace tovalune::platform {

// Creates `folder` and each missing folder above it with mode 0700; folders that exist keep
// their mode. An empty error when `folder` is a folder afterwards (a link to one counts).
std::error_code createPrivateFolders(const std::filesystem::path& folder);

// $XDG_CACHE_HOME, or ~/.cache when it is unset or not absolute; none without an absolute HOME.
std::optional<std::filesystem::path> userCacheFolder();

// Creates the cache folder as above. Made for the program's start: GStreamer keeps its
// registry there and would otherwise be first to make it, open to everyone.
void prepareUserCacheFolder();

} // namespace tovalune::platform
