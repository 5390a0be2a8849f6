/*
 * tryLock opens the folder without following links, records its stat and takes a non-blocking
 * exclusive flock; only a held lock keeps its descriptor open. stillNames compares lstat's device
 * and inode with the recorded ones.
 */
#include "platform/files/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tovalune::platform {

FolderLock FolderLock::tryLock(const std::filesystem::path& folder)
{
    FolderLock lock;
    lock.descriptor_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // If open or fstat fails, state stays unavailable; O_NOFOLLOW makes a link fail here.
    if (lock.descriptor_ < 0 || ::fstat(lock.descriptor_, &lock.opened_) != 0) {
        lock.release();
        return lock;
    }
    // Errors other than EWOULDBLOCK, such as a file system without locks, leave the state
    // unavailable.
    if (::flock(lock.descriptor_, LOCK_EX | LOCK_NB) == 0)
        lock.state_ = State::held;
    else if (errno == EWOULDBLOCK)
        lock.state_ = State::heldElsewhere;
    // Only a lock that is held is worth keeping open.
    if (lock.state_ != State::held) {
        // release() resets the state, so it is saved and restored; opened_ survives, keeping
        // owner() meaningful for heldElsewhere.
        const auto state = lock.state_;
        lock.release();
        lock.state_ = state;
    }
    return lock;
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      state_(std::exchange(other.state_, State::unavailable)),
      opened_(other.opened_)
{
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    // Guards self-move, which would otherwise close the descriptor it keeps.
    if (this != &other) {
        release();
        descriptor_ = std::exchange(other.descriptor_, -1);
        state_ = std::exchange(other.state_, State::unavailable);
        opened_ = other.opened_;
    }
    return *this;
}

FolderLock::~FolderLock()
{
    release();
}

bool FolderLock::stillNames(const std::filesystem::path& folder) const
{
    struct stat now {};
    return state_ != State::unavailable && ::lstat(folder.c_str(), &now) == 0 && S_ISDIR(now.st_mode) &&
           now.st_dev == opened_.st_dev && now.st_ino == opened_.st_ino;
}

void FolderLock::release() noexcept
{
    // Closing the only descriptor of the lock ends it.
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    state_ = State::unavailable;
}

} // namespace tovalune::platform
