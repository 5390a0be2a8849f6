/*
 * Works out the per-user image cache path and readies it: missing folders are created, then the
 * folder and its "Tovalune" parent are narrowed to owner-only access.
 */
#include "recognition/artwork/image_cache_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/private_folders.h"

namespace tovalune::recognition {
namespace {

constexpr std::string_view kApplicationFolder = "Tovalune";

constexpr std::filesystem::perms kPrivate = std::filesystem::perms::owner_all;

// Only this user's folder may be tightened; a link is left as it is.
void makePrivate(const std::filesystem::path& folder) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
        return;
    }
    // Masking with 07777 also covers setuid, setgid and sticky bits, so any mode other than
    // exactly 0700 is replaced with owner_all, which clears them.
    if ((status.st_mode & 07777) != 0700) {
        std::error_code ignored;
        std::filesystem::permissions(folder, kPrivate, std::filesystem::perm_options::replace, ignored);
    }
}

} // namespace

bool preparePrivateImageCacheFolder(const std::filesystem::path& folder) {
    // A truthy result from createPrivateFolders is taken as failure.
    if (platform::createPrivateFolders(folder)) {
        return false;
    }
    // Only a parent named "Tovalune" is narrowed, so a folder placed elsewhere never changes the
    // mode of an unrelated parent.
    if (folder.parent_path().filename() == kApplicationFolder) {
        makePrivate(folder.parent_path());
    }
    makePrivate(folder);
    std::error_code error;
    // The error_code overload reports a missing folder as false instead of throwing.
    return std::filesystem::is_directory(folder, error);
}

std::optional<std::filesystem::path> imageCacheFolder(std::string_view name) {
    const auto home = platform::userCacheFolder();
    if (!home) {
        return std::nullopt;
    }
    return *home / kApplicationFolder / name;
}

} // namespace tovalune::recognition
