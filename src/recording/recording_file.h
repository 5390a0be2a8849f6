#pragma once

// The file a recording is written into: created on open, closed on destruction. Writes go to its end and loop over short writes and interruptions. It holds
// an exclusive flock(2) lock while open, so that a running recording's file can be told
// from one a crash left behind.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace tovalune {

class RecordingFile {
public:
    // The write system call; tests replace it to make writes fail.
    using WriteCall = std::function<ssize_t(int fd, const void* bytes, std::size_t count)>;
    // The file, or the system's error number.
    using Opened = std::variant<RecordingFile, int>;

    // Created with mode 0644 and close-on-exec, so children never inherit it; an existing
    // file or link of that name is never touched (EEXIST). Empty `write`: ::write.
    static Opened create(const std::filesystem::path& path, WriteCall write = {});

    ~RecordingFile();
    RecordingFile(RecordingFile&& other) noexcept;
    RecordingFile& operator=(RecordingFile&& other) noexcept;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // The system's description of the failure; none when everything was written.
    std::optional<std::string> write(std::span<const std::uint8_t> bytes);
    // Whether `path` names this file (not another one, nor nothing).
    bool isAt(const std::filesystem::path& path) const;
    // Appends everything this file holds to `target`; the description of a failure.
    std::optional<std::string> copyInto(RecordingFile& target) const;
    // Where this file is now; none once it has no name left.
    std::optional<std::filesystem::path> currentPath() const;
    // fsync, then close; the description of the first failure. The file is closed either way.
    std::optional<std::string> synchronizeAndClose();
    // Errors are ignored.
    void close();

private:
    RecordingFile(int fd, WriteCall write) : fd_(fd), write_(std::move(write)) {}

    int fd_ = -1;
    WriteCall write_;
};

// The system's text for an error number ("No space left on device").
std::string systemErrorDescription(int errorNumber);

// Moves `from` to `to` unless something exists at `to`; the error number, or 0. A file
// that appears at `to` after any check is never replaced.
int moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Names tried by moveToFreeName. A final name leaves room for " (1000)" within the file
// system's 255 bytes (see recording_file_name.h).
inline constexpr int kFreeNameAttempts = 1000;

// Moves `from` to `wanted` ("Name.mp3"), or else to the first free one of "Name (2).mp3",
// "Name (3).mp3", ... beside it, never over an existing file (nor through a symbolic link).
// The path it was saved under, or the error number (EEXIST when every name tried was taken).
std::variant<std::filesystem::path, int> moveToFreeName(const std::filesystem::path& from,
                                                        const std::filesystem::path& wanted);

}  // namespace tovalune
