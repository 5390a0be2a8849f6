#include "recording/recording_file.h"

#include <stdio.h>  // renameat2
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tovalune {

namespace {

// Read at a time when a recording is copied out of a folder that went away.
constexpr std::size_t kCopyBufferBytes = 1 << 20;

// `wanted` for the first attempt, then "Name (2).mp3", "Name (3).mp3", ...
std::filesystem::path numberedName(const std::filesystem::path& wanted, int attempt)
{
    if (attempt <= 1)
        return wanted;
    std::filesystem::path numbered = wanted;
    numbered.replace_filename(wanted.stem().string() + " (" + std::to_string(attempt) + ")" +
                              wanted.extension().string());
    return numbered;
}

}  // namespace

std::string systemErrorDescription(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

int moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // File systems without the flag: a hard link fails on an existing name as well.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

std::variant<std::filesystem::path, int> moveToFreeName(const std::filesystem::path& from,
                                                        const std::filesystem::path& wanted)
{
    for (int attempt = 1; attempt <= kFreeNameAttempts; ++attempt) {
        std::filesystem::path target = numberedName(wanted, attempt);
        const int error = moveWithoutReplacing(from, target);
        if (error == 0)
            return target;
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

RecordingFile::Opened RecordingFile::create(const std::filesystem::path& path, WriteCall write)
{
    // Readable as well: the audio can be copied out of it when its folder goes away.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return errno;
    // Held while the recording runs and dropped by the system when the process dies: a file
    // without it is one a crash left behind.
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (!write)
        write = [](int target, const void* bytes, std::size_t count) { return ::write(target, bytes, count); };
    return RecordingFile(fd, std::move(write));
}

RecordingFile::~RecordingFile()
{
    close();
}

RecordingFile::RecordingFile(RecordingFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), write_(std::move(other.write_))
{
}

RecordingFile& RecordingFile::operator=(RecordingFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        write_ = std::move(other.write_);
    }
    return *this;
}

void RecordingFile::close()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

std::optional<std::string> RecordingFile::write(std::span<const std::uint8_t> bytes)
{
    if (fd_ < 0)
        return systemErrorDescription(EBADF);
    while (!bytes.empty()) {
        const ssize_t written = write_(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return systemErrorDescription(errno);
        }
        if (written == 0)
            return systemErrorDescription(EIO);
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

bool RecordingFile::isAt(const std::filesystem::path& path) const
{
    struct stat mine {};
    struct stat named {};
    return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

std::optional<std::string> RecordingFile::copyInto(RecordingFile& target) const
{
    if (fd_ < 0)
        return systemErrorDescription(EBADF);
    std::vector<std::uint8_t> buffer(kCopyBufferBytes);
    for (off_t offset = 0;;) {
        const ssize_t read = ::pread(fd_, buffer.data(), buffer.size(), offset);
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return systemErrorDescription(errno);
        }
        if (read == 0)
            return std::nullopt;
        if (auto failure = target.write(std::span(buffer).first(std::size_t(read))))
            return failure;
        offset += read;
    }
}

std::optional<std::filesystem::path> RecordingFile::currentPath() const
{
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0 || status.st_nlink == 0)
        return std::nullopt;
    std::error_code error;
    std::filesystem::path path =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd_), error);
    if (error || !isAt(path))
        return std::nullopt;
    return path;
}

std::optional<std::string> RecordingFile::synchronizeAndClose()
{
    if (fd_ < 0)
        return systemErrorDescription(EBADF);
    std::optional<std::string> failure;
    if (::fsync(fd_) != 0)
        failure = systemErrorDescription(errno);
    // Given up first: a failed close must not be retried on a number that may be reused.
    if (::close(std::exchange(fd_, -1)) != 0 && !failure)
        failure = systemErrorDescription(errno);
    return failure;
}

}  // namespace tovalune
