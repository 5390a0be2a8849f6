/*
 * Stores a folder as its absolute path's bytes. makeBookmark writes the path's text. resolve reads
 * it back and accepts it only when it names an existing directory. isWritable asks the system
 * through access().
 */
#include "recording/recording_folder_bookmarks.h"

#include <unistd.h>

#include <system_error>

namespace tovalune {

std::optional<RecordingFolderBookmarks::Resolved> PathFolderBookmarks::resolve(
    std::span<const std::uint8_t> bookmark) const
{
    if (bookmark.empty())
        return std::nullopt;
    const std::string text(bookmark.begin(), bookmark.end());
    // An embedded NUL is refused, because system calls would cut the path at it.
    if (text.find('\0') != std::string::npos)
        return std::nullopt;
    const std::filesystem::path folder(text);
    std::error_code error;
    // Fails both for a folder that no longer exists and for a path that does not name a directory.
    if (!folder.is_absolute() || !std::filesystem::is_directory(folder, error))
        return std::nullopt;
    return Resolved{folder, false};
}

RecordingFolderBookmarks::Made PathFolderBookmarks::makeBookmark(const std::filesystem::path& folder) const
{
    // A relative path is refused so that a bookmark never depends on the working directory.
    if (!folder.is_absolute())
        return std::string("The folder's location is not absolute.");
    const std::string text = folder.string();
    return Bookmark(text.begin(), text.end());
}

bool PathFolderBookmarks::isWritable(const std::filesystem::path& folder) const
{
    return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace tovalune
