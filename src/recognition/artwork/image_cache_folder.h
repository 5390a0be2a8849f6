#pragma once

// Where the image loaders keep downloaded responses on disk.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tovalune::recognition {

// $XDG_CACHE_HOME/Tovalune/<name> (~/.cache when XDG_CACHE_HOME is unset or relative); none
// when neither that variable nor HOME gives an absolute folder. Creates nothing.
std::optional<std::filesystem::path> imageCacheFolder(std::string_view name);

// Makes `folder` ready for cached images, which show what the user listens to: missing
// folders are created 0700, and the folder itself and the program's own cache folder above
// it (".../Tovalune") are set to 0700 when an earlier run left them open to others.
// False when the folder cannot be made.
bool preparePrivateImageCacheFolder(const std::filesystem::path& folder);

} // namespace tovalune::recognition
