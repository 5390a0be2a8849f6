#pragma once

// A claim on a folder for as long as the object lives: an flock on the folder itself, which
// the system drops when the process ends, however it ends. Another process, or another
// FolderLock in this one, finds it held. Tells a folder of a running program from one that a
// crashed run left behind.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>

namespace tovalune::platform {

class FolderLock {
public:
    enum class State {
        // This object holds the lock.
        held,
        // Someone else does.
        heldElsewhere,
        // Not a folder (a link, a file, nothing), or the file system takes no locks.
        unavailable,
    };

    // Holds nothing.
    FolderLock() = default;
    // Opens `folder`, never through a link, and locks it without waiting.
    static FolderLock tryLock(const std::filesystem::path& folder);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    State state() const { return state_; }
    // The owner of the folder that was opened; meaningful unless unavailable.
    uid_t owner() const { return opened_.st_uid; }
    // Whether `folder` still names the very folder that was opened (not removed, not replaced).
    bool stillNames(const std::filesystem::path& folder) const;

private:
    void release() noexcept;

    int descriptor_ = -1;
    State state_ = State::unavailable;
    struct stat opened_ {};
};

} // namespace tovalune::platform
