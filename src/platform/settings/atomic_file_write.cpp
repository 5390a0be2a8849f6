/*
 * Writes a file by creating a uniquely named temporary beside it, writing every byte, syncing and
 * closing it, then renaming it over the target and syncing the parent folder so the rename itself
 * reaches disk. Two local RAII types hold the pieces: FileDescriptor closes the descriptor on
 * every return path, and TemporaryFileGuard unlinks the temporary unless release() marks it
 * renamed. The data is synced before the rename, so the target name never points at unwritten
 * contents.
 */
#include "platform/settings/atomic_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/files/private_folders.h"

namespace tovalune::platform {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

    // Reports the result of close(), which may carry a delayed write error.
    bool close() {
        if (fd_ < 0) {
            return true;
        }
        const int result = ::close(fd_);
        // The descriptor is cleared whatever close() returned, so the destructor never closes the
        // same number twice.
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

// Removes the temporary file unless it was renamed into place.
class TemporaryFileGuard {
public:
    explicit TemporaryFileGuard(std::string path) : path_(std::move(path)) {}
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;
    ~TemporaryFileGuard() {
        if (!released_) {
            ::unlink(path_.c_str());
        }
    }
    void release() { released_ = true; }

private:
    std::string path_;
    bool released_ = false;
};

std::string failure(std::string_view what, const std::filesystem::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

std::optional<std::string> ensureFolder(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return std::nullopt;
    }
    if (const std::error_code error = createPrivateFolders(folder)) {
        return failure("could not create", folder, error.value());
    }
    return std::nullopt;
}

void syncFolder(const std::filesystem::path& folder) {
    // An empty folder means the path had no parent, so the current directory holds the entry and
    // is synced.
    const FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isOpen()) {
        ::fsync(fd.get());
    }
}

}  // namespace

std::optional<std::string> writeFileAtomically(const std::filesystem::path& path, std::string_view contents) {
    const std::filesystem::path folder = path.parent_path();
    if (const auto problem = ensureFolder(folder)) {
        return problem;
    }

    // mkostemp replaces the six X characters in place, so it needs a writable, NUL-terminated
    // copy; afterwards temporaryName holds the real name, e.g. settings.json.tmp- followed by six
    // chosen characters.
    std::string templateText = path.string() + ".tmp-XXXXXX";
    std::vector<char> temporaryName(templateText.begin(), templateText.end());
    temporaryName.push_back('\0');
    FileDescriptor fd(::mkostemp(temporaryName.data(), O_CLOEXEC));
    if (!fd.isOpen()) {
        return failure("could not create a temporary file for", path, errno);
    }
    TemporaryFileGuard guard(temporaryName.data());

    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t result = ::write(fd.get(), contents.data() + written, contents.size() - written);
        if (result < 0) {
            // A signal interrupted the call; retrying writes the same remaining range.
            if (errno == EINTR) {
                continue;
            }
            return failure("could not write", path, errno);
        }
        // A short write only advances the offset, and the loop writes the rest.
        written += static_cast<std::size_t>(result);
    }
    if (::fsync(fd.get()) != 0) {
        return failure("could not sync", path, errno);
    }
    // close() can still report a deferred write error; on failure the guard removes the temporary
    // and the target stays untouched.
    if (!fd.close()) {
        return failure("could not close", path, errno);
    }
    if (::rename(temporaryName.data(), path.c_str()) != 0) {
        return failure("could not replace", path, errno);
    }
    guard.release();
    // Its result is ignored: the file has already been replaced by this point.
    syncFolder(folder);
    return std::nullopt;
}

}  // namespace tovalune::platform
