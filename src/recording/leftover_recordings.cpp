#include "recording/leftover_recordings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "library/log/app_log.h"
#include "recording/broadcast_recording_capture.h"
#include "recording/recording_file.h"
#include "recording/recording_file_name.h"

namespace tovalune {

namespace {

// An open descriptor holding the file's lock; none when another process holds it (a
// recording that runs) or the file cannot be opened.
class LockedFile {
public:
    static std::optional<LockedFile> lock(const std::filesystem::path& file)
    {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return std::nullopt;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return std::nullopt;
        }
        return LockedFile(fd);
    }
    LockedFile(LockedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    LockedFile& operator=(LockedFile&&) = delete;
    ~LockedFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    explicit LockedFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

std::string extensionOf(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    return extension.empty() ? extension : extension.substr(1);
}

LeftoverRecording finishOne(const std::filesystem::path& partial, const std::string& finalName,
                            const RecordingValidator& validator)
{
    const auto removed = [&partial](std::string reason) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return LeftoverRecording{.partialFile = partial, .outcome = LeftoverRecording::Outcome::removed,
                                 .reason = std::move(reason)};
    };
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(partial, sizeError);
    if (sizeError || size < BroadcastRecordingCapture::kMinimumRecordingBytes)
        return removed(std::string(BroadcastRecordingCapture::kNoPlayableAudio));
    if (validator && !validator(partial, extensionOf(partial)))
        return removed(std::string(BroadcastRecordingCapture::kNoPlayableAudio));
    const std::filesystem::path finalFile = partial.parent_path() / finalName;
    if (const int error = moveWithoutReplacing(partial, finalFile)) {
        // Kept: the file may well be a good recording; nothing is overwritten or lost.
        return LeftoverRecording{
            .partialFile = partial, .outcome = LeftoverRecording::Outcome::kept,
            .reason = error == EEXIST ? std::string(BroadcastRecordingCapture::kDestinationExists)
                                      : systemErrorDescription(error)};
    }
    return LeftoverRecording{.partialFile = partial, .outcome = LeftoverRecording::Outcome::saved,
                             .finalFile = finalFile};
}

void logOutcome(const LeftoverRecording& leftover)
{
    const AppLog::Category& log = AppLog::Category::recording();
    switch (leftover.outcome) {
    case LeftoverRecording::Outcome::saved:
        log.log(AppLog::Level::notice, [&] {
            return "unfinished recording saved path=" + leftover.finalFile.string();
        });
        return;
    case LeftoverRecording::Outcome::removed:
        log.log(AppLog::Level::notice, [&] {
            return "unfinished recording removed path=" + leftover.partialFile.string() + " reason=" + leftover.reason;
        });
        return;
    case LeftoverRecording::Outcome::kept:
        log.log(AppLog::Level::warning, [&] {
            return "unfinished recording kept path=" + leftover.partialFile.string() + " reason=" + leftover.reason;
        });
        return;
    }
}

}  // namespace

std::vector<LeftoverRecording> finishLeftoverRecordings(const std::filesystem::path& folder,
                                                        const RecordingValidator& validator,
                                                        const std::function<bool()>& shouldStop)
{
    std::vector<std::pair<std::filesystem::path, std::string>> candidates;
    std::error_code error;
    for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        const std::filesystem::path file = entries->path();
        std::optional<std::string> finalName = finalNameOfPartialRecording(file.filename().string());
        std::error_code statusError;
        if (finalName && entries->symlink_status(statusError).type() == std::filesystem::file_type::regular)
            candidates.emplace_back(file, std::move(*finalName));
    }
    if (error) {
        AppLog::Category::recording().log(AppLog::Level::warning, [&] {
            return "could not look for unfinished recordings path=" + folder.string() + ": " + error.message();
        });
    }

    std::vector<LeftoverRecording> finished;
    for (const auto& [partial, finalName] : candidates) {
        if (shouldStop && shouldStop())
            break;
        // Held by a recording that runs, here or in another instance.
        const std::optional<LockedFile> lock = LockedFile::lock(partial);
        if (!lock)
            continue;
        finished.push_back(finishOne(partial, finalName, validator));
        logOutcome(finished.back());
    }
    return finished;
}

}  // namespace tovalune
