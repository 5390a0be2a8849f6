#pragma once

// Artwork for the desktop as PNG files: each picture under a new name in a folder of this
// run that only the user can enter (0700), made on first use and removed with the store.
// The folder stays locked while the store lives, so that folders a crashed run left behind
// can be told apart and are removed when the next store is made.
// The desktop reads a file by URL, possibly later, so callers delete a file only once the
// next one has been announced. write() may run on another thread than the rest, one
// thread at a time.

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files/folder_lock.h"

namespace tovalune::platform {

class ArtworkFileStore {
public:
    // `parent` holds the folder; it is created when missing. Folders of earlier runs in it
    // are removed (removeAbandonedFolders).
    explicit ArtworkFileStore(std::filesystem::path parent);
    ~ArtworkFileStore();

    ArtworkFileStore(const ArtworkFileStore&) = delete;
    ArtworkFileStore& operator=(const ArtworkFileStore&) = delete;

    // $XDG_RUNTIME_DIR when it names a directory, else the user's cache folder, else /tmp
    // (the store's own folder in it is still private). Always absolute.
    static std::filesystem::path defaultParent();
    // The same choice from the two candidates: an absolute runtime folder that exists, an
    // absolute cache location, else /tmp. Relative or empty candidates never count.
    static std::filesystem::path parentFrom(const char* runtimeFolder, const std::string& cacheLocation);

    // Removes the artwork folders in `parent` that no running store holds: only folders, never
    // links, named like a store's folder and owned by this user.
    static void removeAbandonedFolders(const std::filesystem::path& parent);

    // Writes the picture atomically as a new PNG file and returns its path; none when the
    // folder or the file cannot be written (logged).
    std::optional<std::filesystem::path> write(const QImage& image);
    // Deletes a file this store wrote; errors are ignored (the folder goes at the end).
    void remove(const std::filesystem::path& file);

    // Absent until the first write succeeded in making it.
    const std::optional<std::filesystem::path>& folder() const { return folder_; }

private:
    bool ensureFolder();

    std::filesystem::path parent_;
    std::optional<std::filesystem::path> folder_;
    // Held for the store's life; the system lets go of it when the process ends.
    FolderLock folderLock_;
    std::uint64_t nextNumber_ = 1;
};

} // namespace tovalune::platform
