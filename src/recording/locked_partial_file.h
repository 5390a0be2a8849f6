#pragma once

// An open descriptor that holds a partial recording file's exclusive lock. A running recording
// holds that lock (see recording_file.h), so taking it tells a file nobody writes any more.

#include <filesystem>
#include <optional>

namespace tovalune {

class LockedPartialFile {
public:
    // None when another descriptor holds the lock (a recording that runs) or the file cannot be
    // opened. Writable where the file allows it, so that an Ogg file can be ended through the
    // descriptor that holds its lock; a symbolic link is refused.
    static std::optional<LockedPartialFile> lock(const std::filesystem::path& file);

    LockedPartialFile(LockedPartialFile&& other) noexcept;
    LockedPartialFile& operator=(LockedPartialFile&&) = delete;
    LockedPartialFile(const LockedPartialFile&) = delete;
    LockedPartialFile& operator=(const LockedPartialFile&) = delete;
    ~LockedPartialFile();

    int fd() const { return fd_; }

private:
    explicit LockedPartialFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace tovalune
