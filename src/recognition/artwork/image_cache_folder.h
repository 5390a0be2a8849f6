#pragma once

// Where the image loaders keep downloaded responses on disk.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tovalune::recognition {

// $XDG_CACHE_HOME/Tovalune/<name> (~/.cache when XDG_CACHE_HOME is unset or relative); none
// when neither that variable nor HOME gives an absolute folder. Creates nothing.
std::optional<std::filesystem::path> imageCacheFolder(std::string_view name);

} // namespace tovalune::recognition
