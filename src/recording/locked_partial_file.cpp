/*
 * Opens a partial file and takes a non-blocking exclusive flock on it. The object holds both until
 * it is destroyed, when the descriptor is closed.
 */
#include "recording/locked_partial_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tovalune {

std::optional<LockedPartialFile> LockedPartialFile::lock(const std::filesystem::path& file)
{
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    // Falls back to read-only when writing is refused. flock takes an exclusive lock through a
    // read-only descriptor too.
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    // LOCK_NB makes the call fail at once instead of waiting for a running recording to let go.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return LockedPartialFile(fd);
}

// The moved-from object keeps -1, so its destructor closes nothing.
LockedPartialFile::LockedPartialFile(LockedPartialFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockedPartialFile::~LockedPartialFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace tovalune
