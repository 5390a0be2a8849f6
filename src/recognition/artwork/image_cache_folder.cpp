#include "recognition/artwork/image_cache_folder.h"

#include <cstdlib>

namespace tovalune::recognition {
namespace {

constexpr std::string_view kApplicationFolder = "Tovalune";

std::optional<std::filesystem::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    std::filesystem::path path(value);
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::filesystem::path> cacheHome() {
    if (auto xdg = absoluteVariable("XDG_CACHE_HOME")) {
        return xdg;
    }
    if (auto home = absoluteVariable("HOME")) {
        return *home / ".cache";
    }
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> imageCacheFolder(std::string_view name) {
    const auto home = cacheHome();
    if (!home) {
        return std::nullopt;
    }
    return *home / kApplicationFolder / name;
}

} // namespace tovalune::recognition
