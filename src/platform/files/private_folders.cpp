#include "platform/files/private_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace tovalune::platform {

std::error_code createPrivateFolders(const std::filesystem::path& folder)
{
    if (folder.empty())
        return std::make_error_code(std::errc::no_such_file_or_directory);
    // Only what is missing gets made: asking the file system to make a folder that exists
    // can fail for other reasons (a read-only mount above it).
    std::vector<std::filesystem::path> missing;
    std::filesystem::path level = folder.lexically_normal();
    if (!level.has_filename())
        level = level.parent_path();
    struct stat status {};
    while (::stat(level.c_str(), &status) != 0) {
        if (errno != ENOENT)
            return {errno, std::generic_category()};
        missing.push_back(level);
        std::filesystem::path parent = level.parent_path();
        if (parent.empty() || parent == level)
            break;
        level = std::move(parent);
    }
    // Top down, each one private from the start, never open for a moment.
    for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
        if (::mkdir(made->c_str(), 0700) != 0 && errno != EEXIST)
            return {errno, std::generic_category()};
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return error ? error : std::make_error_code(std::errc::not_a_directory);
    return {};
}

namespace {

std::optional<std::filesystem::path> absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute())
        return std::nullopt;
    return path;
}

} // namespace

std::optional<std::filesystem::path> userCacheFolder()
{
    if (auto xdg = absoluteVariable("XDG_CACHE_HOME"))
        return xdg;
    if (auto home = absoluteVariable("HOME"))
        return *home / ".cache";
    return std::nullopt;
}

void prepareUserCacheFolder()
{
    if (const auto folder = userCacheFolder())
        createPrivateFolders(*folder);
}

} // namespace tovalune::platform
